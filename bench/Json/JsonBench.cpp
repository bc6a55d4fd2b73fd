// Reading and writing a large generated document through the strict record layer.
#include <benchmark/benchmark.h>

#include "Engine/Json/Json.h"

namespace {

using namespace Engine;

// Times three paths over one generated document of 20,000 items: parsing the text alone, reading
// it into records, and writing the records back. The text is made once, by writing records, and
// shared by the benchmarks, so their byte rates rest on the same input size. One templated field
// list per record serves both directions, so a field added there changes what is read and written
// together.
struct Item {
    std::optional<std::string> id;
    int32_t x = 0;
    int32_t y = 0;
    int64_t big = 0;
    double ratio = 0;
    bool active = false;
    std::vector<std::string> tags;
    OrderedMap<std::string, int64_t> amounts;
    std::optional<int32_t> level;
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("id", self.id);
        io("x", self.x);
        io("y", self.y);
        io("big", self.big);
        io("ratio", self.ratio);
        io("active", self.active);
        io("tags", self.tags);
        io("amounts", self.amounts);
        io("level", self.level);
    }
};

struct Document {
    int32_t version = 0;
    std::vector<Item> items;
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("version", self.version);
        io("items", self.items);
    }
};

const std::string& GeneratedText() {
    // Built on the first call and kept. The benchmarks take the reference before their loops, so
    // generation is not timed.
    static const std::string text = [] {
        static const char* resources[] = {"wood", "stone", "coins", "grain", "tools", "fish"};
        Document doc;
        doc.version = 3;
        for (int i = 0; i < 20000; ++i) {
            Item item;
            item.id = "item-" + std::to_string(i);
            item.x = i % 64;
            item.y = i / 64;
            // Above 2^53 a double cannot hold odd integers: for i = 1 the value 9007199254740993
            // would be rounded if it passed through one.
            item.big = (int64_t{1} << 53) + i;
            item.ratio = i / 7.0;
            item.active = i % 3 == 0;
            item.tags = {"tag-" + std::to_string(i % 5), "shared"};
            // Four neighbouring names out of six, wrapping round, so no key repeats within an
            // item: i = 4 gives tools, fish, wood and stone with 4000 to 7000.
            for (int r = 0; r < 4; ++r) item.amounts.Add(resources[(i + r) % 6], int64_t{1000} * (i + r));
            if (i % 2) item.level = i % 10;
            doc.items.push_back(std::move(item));
        }
        return Json::WriteText(doc);
    }();
    return text;
}

void BM_Parse(benchmark::State& state) {
    const std::string& text = GeneratedText();
    for (auto _ : state) benchmark::DoNotOptimize(Json::Parse(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond);

void BM_ParseAndReadRecords(benchmark::State& state) {
    const std::string& text = GeneratedText();
    for (auto _ : state) benchmark::DoNotOptimize(Json::ReadText<Document>(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseAndReadRecords)->Unit(benchmark::kMillisecond);

void BM_WriteRecords(benchmark::State& state) {
    const std::string& text = GeneratedText();
    // Read before the loop, so the timing covers writing alone.
    const Document doc = Json::ReadText<Document>(text);
    for (auto _ : state) benchmark::DoNotOptimize(Json::WriteText(doc));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_WriteRecords)->Unit(benchmark::kMillisecond);

}  // namespace
