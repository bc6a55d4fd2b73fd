/*
 * Runs real HttpClient objects against an HTTP server in the same process and checks both ends:
 * the reply the caller gets and the request the server saw. LoopbackServer records a request
 * before its handler answers, so a test that has awaited the reply will find the request in
 * Requests. SendAsync hands back a Task, which Await or FailureOf turns into a reply or an
 * expected exception within a time limit. The /slow route blocks in a Gate, which keeps a transfer
 * in flight while a test cancels it, lets it time out or destroys its client. Tests of refused
 * input and of a refused connection need no server.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Engine/Async/Async.h"
#include "Engine/Core/Exceptions.h"
#include "Engine/Net/HttpClient.h"

// cpp-httplib comes as a library built without ThreadSanitizer: the accesses it makes through
// intercepted functions (memcpy, memcmp) are seen, the synchronisation of its inline atomics is
// not, so its lazily built static regexes look racy between its request threads. Only its own
// accesses are ignored.
extern "C" const char* __tsan_default_suppressions() { return "called_from_lib:libcpp-httplib.so\n"; }

namespace {

using namespace Engine;
using namespace Engine::Net;
using namespace std::chrono_literals;

// Generous: only a broken build waits this long.
constexpr auto kWait = 10s;

// Result throws the task's own failure, so a failed transfer ends the test with that exception.
// The value is returned as a copy, which is why the task may be a temporary, as in
// Await(client.SendAsync(...)).
template <typename T>
T Await(const Task<T>& task) {
    if (!task.Wait(kWait)) throw std::runtime_error("The task did not complete in time.");
    return task.Result();
}

// The task's failure, which must be an E (any other failure propagates and fails the test). Keep
// the task alive while the copy is read: the copy shares its message with the original through a
// count in libstdc++, which ThreadSanitizer does not see, so the worker dropping the original
// last would look like a race.
template <typename E, typename T>
E FailureOf(const Task<T>& task) {
    // This throw lies outside the try block below, so a task that never completes is not mistaken
    // for the failure the test expects.
    if (!task.Wait(kWait)) throw std::runtime_error("The task did not complete in time.");
    try {
        task.Result();
    } catch (const E& e) {
        return e;
    }
    // Reached only when Result returned normally, which here is the wrong outcome.
    throw std::runtime_error("The task succeeded.");
}

HttpRequest Get(std::string target) { return HttpRequest(HttpMethod::Get, std::move(target)); }

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// windowBits 15 + 16 gives a gzip stream, 15 the zlib stream HTTP calls "deflate".
std::string Compress(const std::string& data, int windowBits) {
    // Zeroing the stream leaves its allocator callbacks null, which makes zlib use its default
    // ones. They must be set before deflateInit2 reads them.
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("zlib failed to start.");
    // deflateBound gives an upper limit for the compressed size, so the single deflate call below
    // can finish the whole input without a loop that grows the buffer.
    std::string out(deflateBound(&z, data.size()), '\0');
    // The zlib field is not const by default, hence the cast; deflate only reads from the input.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&z, Z_FINISH);
    // Cuts the buffer from its upper limit down to the bytes produced. The result of deflate is
    // examined only after deflateEnd, so the stream's memory is released on the failure path too.
    out.resize(z.total_out);
    deflateEnd(&z);
    if (result != Z_STREAM_END) throw std::runtime_error("zlib failed.");
    return out;
}

// Numbered lines make a body that compresses well, yet any lost or swapped part would show in the
// comparison. The server and the test each build it by calling this function.
std::string LongText() {
    std::string text;
    for (int i = 0; i < 500; ++i) text += "Fernvale city " + std::to_string(i) + " of many\n";
    return text;
}

// A request as the server saw it, recorded before its reply went out.
struct Seen {
    std::string method;
    std::string target;
    httplib::Headers headers;
    std::string body;

    // Yields one value even if the name was sent more than once, so a test that cares about
    // duplicates has to count the entries itself. The name is matched without regard to case, as
    // httplib::Headers does.
    std::optional<std::string> Header(const std::string& name) const {
        const auto it = headers.find(name);
        return it == headers.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
};

// Holds handlers until the test opens it, and tells the test when they have arrived.
class Gate {
public:
    // The arrival is counted and announced before the wait, so the test can tell that a handler is
    // blocked here. Because the wait checks open_ first, a handler that comes after Open passes
    // straight through, and a spurious wake-up just waits again.
    void Hold() {
        std::unique_lock lock(mutex_);
        ++arrivals_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
    }
    // Counts arrivals since the gate was made, not the handlers waiting now. Returns false once
    // kWait has passed, so the caller can assert on it rather than hang.
    bool WaitArrivals(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kWait, [&] { return arrivals_ >= count; });
    }
    void Open() {
        std::lock_guard lock(mutex_);
        // The gate stays open for good; there is no way to close it again.
        open_ = true;
        changed_.notify_all();
    }

private:
    // Guards arrivals_ and open_. Handlers and the test wait on the same condition variable for
    // different conditions, so notify_all is needed: notify_one might wake only the wrong side.
    std::mutex mutex_;
    std::condition_variable changed_;
    int arrivals_ = 0;
    bool open_ = false;
};

// A cpp-httplib server on 127.0.0.1 and an ephemeral port, serving the tests' routes on its own
// threads. One request per connection, so stopping never waits on an idle keep-alive.
class LoopbackServer {
public:
    LoopbackServer() {
        server_.set_keep_alive_max_count(1);
        // The returned handler keeps its own copy of the body, because it runs long after the
        // constructor's locals are gone.
        const auto text = [](std::string body) {
            return [body](const httplib::Request&, httplib::Response& res) { res.set_content(body, "text/plain"); };
        };
        const auto echoBody = [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.body, "application/octet-stream");
        };
        server_.Get("/echo", Recorded(text("echo")));
        server_.Post("/echo", Recorded(echoBody));
        server_.Patch("/echo", Recorded(echoBody));
        server_.Get("/terrain", Recorded([](const httplib::Request& req, httplib::Response& res) {
            // The tag is compared as exact text, including the W/ and the quotes, so a client that
            // altered it on the way would get the full body and a 200 instead of the 304.
            if (req.get_header_value("If-None-Match") == R"(W/"v1")") {
                res.status = 304;
                return;
            }
            res.set_header("ETag", R"(W/"v1")");
            res.set_content("terrain", "text/plain");
        }));
        // Encoded here, with a type the server would not compress again.
        for (const auto& [encoding, windowBits] : {std::pair{"gzip", 15 + 16}, std::pair{"deflate", 15}}) {
            // Both values are captured by copy, since the handler outlives this loop, and the body
            // is compressed afresh for each request.
            server_.Get(std::string("/encoded/") + encoding,
                        Recorded([encoding = std::string(encoding), windowBits = windowBits](const httplib::Request&,
                                                                                              httplib::Response& res) {
                            res.set_header("Content-Encoding", encoding);
                            res.set_content(Compress(LongText(), windowBits), "application/octet-stream");
                        }));
        }
        server_.Get(R"(/status/(\d+))", Recorded([](const httplib::Request& req, httplib::Response& res) {
            // The path chooses the reply: /status/404 answers 404. The digits-only pattern ensures
            // that stoi has a number to read.
            res.status = std::stoi(req.matches[1]);
            res.set_content(R"({"ok":false,"error":"e"})", "application/json");
        }));
        server_.Get("/moved", Recorded([](const httplib::Request&, httplib::Response& res) { res.set_redirect("/echo"); }));
        server_.Get("/slow", Recorded([this](const httplib::Request&, httplib::Response& res) {
            // Occupies one server thread for as long as the gate is closed.
            gate.Hold();
            res.set_content("late", "text/plain");
        }));
        // Must stay last: httplib tries the GET routes in the order they were added, so this
        // pattern placed earlier would swallow the ones after it. It answers paths without a route
        // of their own, such as /api/v1/trades and /elsewhere.
        server_.Get(".*", Recorded(text("any")));

        // Binding happens here rather than on the thread, so the port number is known before any
        // other thread exists and Url can use it as soon as the constructor returns.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // stop() is ignored until the server runs.
        while (!server_.is_running()) std::this_thread::yield();
    }

    ~LoopbackServer() {
        // The order matters. A handler blocked in Hold would never return and the join would wait
        // for good, so the gate opens first. Then stop ends the listening loop, and the join makes
        // sure that the thread no longer uses the members when they are destroyed.
        gate.Open();
        server_.stop();
        thread_.join();
    }

    std::string Url(std::string_view path) const { return "http://127.0.0.1:" + std::to_string(port_) + std::string(path); }

    HttpClientOptions Options(std::string_view basePath = "/") const {
        HttpClientOptions options;
        options.baseAddress = Uri::Parse(Url(basePath));
        return options;
    }

    // Returns a copy made under the lock, because server threads may append while the test reads.
    std::vector<Seen> Requests() const {
        std::lock_guard lock(mutex_);
        return seen_;
    }

    Gate gate;

private:
    // Wraps a route so that its request is stored before the handler produces a reply. Requests is
    // therefore up to date once the client has its answer, with no further waiting.
    httplib::Server::Handler Recorded(httplib::Server::Handler handler) {
        return [this, handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
            {
                // The inner block releases the lock before the handler runs. Held any longer, a
                // request blocked in /slow would stall every other request as well as the test's
                // own call to Requests.
                std::lock_guard lock(mutex_);
                seen_.push_back({req.method, req.target, req.headers, req.body});
            }
            handler(req, res);
        };
    }

    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    // Guards seen_; mutable so that the const Requests can lock it.
    mutable std::mutex mutex_;
    std::vector<Seen> seen_;
};

// Each test gets its own server, so the counts and indexes into Requests start from nothing.
// Clients that are locals of a test body go away before the server does.
class HttpClientTest : public ::testing::Test {
protected:
    LoopbackServer server;
};

TEST_F(HttpClientTest, SendsDefaultHeadersWithRequestHeadersReplacingThoseOfTheSameName) {
    HttpClientOptions options = server.Options();
    options.defaultHeaders.Add("Authorization", "Bearer fv_token");
    options.defaultHeaders.Add("X-Fernvale-Platform", "android");
    HttpClient client(std::move(options));

    HttpRequest request = Get("echo");
    request.headers.Add("X-Fernvale-Platform", "ios");
    // Each request is awaited before the next is sent, which fixes their order in the recorded
    // list.
    const HttpResponse first = Await(client.SendAsync(std::move(request)));
    const HttpResponse second = Await(client.SendAsync(Get("echo")));

    EXPECT_EQ(first.statusCode, 200);
    EXPECT_EQ(first.body, "echo");
    EXPECT_EQ(first.etag, std::nullopt);
    const auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].Header("Authorization"), "Bearer fv_token");
    EXPECT_EQ(seen[0].Header("X-Fernvale-Platform"), "ios");
    // Header returns a single value, so only the count shows that the default was replaced and not
    // sent alongside the new one.
    EXPECT_EQ(seen[0].headers.count("X-Fernvale-Platform"), 1u);
    EXPECT_EQ(seen[1].Header("Authorization"), "Bearer fv_token");
    EXPECT_EQ(seen[1].Header("X-Fernvale-Platform"), "android") << "a request's header outlived its request";
}

TEST_F(HttpClientTest, KeepsTheEntityTagAsSentAndAnswers304ToIfNoneMatch) {
    HttpClient client(server.Options());
    const HttpResponse first = Await(client.SendAsync(Get("terrain")));
    ASSERT_EQ(first.statusCode, 200);
    EXPECT_EQ(first.body, "terrain");
    // An assertion rather than an expectation, because the optional is dereferenced below.
    ASSERT_EQ(first.etag, R"(W/"v1")");

    HttpRequest conditional = Get("terrain");
    conditional.headers.Add("If-None-Match", *first.etag);
    const HttpResponse second = Await(client.SendAsync(std::move(conditional)));
    EXPECT_EQ(second.statusCode, 304);
    EXPECT_EQ(second.body, "");

    const auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 2u);
    // The tag of the first reply travels only because the test adds it; the first request carried
    // no condition.
    EXPECT_EQ(seen[0].Header("If-None-Match"), std::nullopt);
    EXPECT_EQ(seen[1].Header("If-None-Match"), R"(W/"v1")");
}

TEST_F(HttpClientTest, DecodesGzipAndDeflateBodies) {
    HttpClient client(server.Options());
    for (const std::string encoding : {"gzip", "deflate"}) {
        SCOPED_TRACE(encoding);
        const HttpResponse response = Await(client.SendAsync(Get("encoded/" + encoding)));
        EXPECT_EQ(response.statusCode, 200);
        EXPECT_EQ(response.body, LongText());
    }
    // The test adds no such header, so it is the client that offers both encodings by itself.
    for (const auto& seen : server.Requests()) EXPECT_EQ(seen.Header("Accept-Encoding"), "gzip, deflate");
}

TEST_F(HttpClientTest, SendsPostAndPatchBodiesWithTheirTypeAndAPostWithoutContentBare) {
    struct Case {
        HttpMethod method;
        std::optional<HttpContent> content;
        std::string method_;
        std::optional<std::string> contentType;
    };
    // 2 << 20 is 2097152 bytes, or 2 MiB.
    const std::string big(2 << 20, 'x');  // large enough that curl would otherwise wait on "Expect: 100-continue"
    const Case cases[] = {
        {HttpMethod::Post, HttpContent::Json(R"({"scope":"all"})"), "POST", "application/json; charset=utf-8"},
        {HttpMethod::Patch, HttpContent::Json(R"({"displayName":"Ada \u00e9"})"), "PATCH", "application/json; charset=utf-8"},
        {HttpMethod::Post, std::nullopt, "POST", std::nullopt},
        {HttpMethod::Post, HttpContent(big, "text/plain"), "POST", "text/plain"},
    };
    HttpClient client(server.Options());
    for (const auto& c : cases) {
        const std::string body = c.content ? c.content->Body() : "";
        SCOPED_TRACE(c.method_ + " " + body.substr(0, 40));
        const HttpResponse response = Await(client.SendAsync(HttpRequest(c.method, "echo", c.content)));
        EXPECT_EQ(response.statusCode, 200);
        EXPECT_EQ(response.body, body);
        // The request was awaited just before, so it is the last one recorded. The copy is needed
        // because Requests returns a temporary list that is gone after this statement.
        const Seen seen = server.Requests().back();
        EXPECT_EQ(seen.method, c.method_);
        EXPECT_EQ(seen.body, body);
        // For the POST without content both sides are nullopt, which means the header must be
        // absent rather than empty.
        EXPECT_EQ(seen.Header("Content-Type"), c.contentType);
        // The POST without content still states its length, as 0.
        EXPECT_EQ(seen.Header("Content-Length"), std::to_string(body.size()));
        EXPECT_EQ(seen.Header("Expect"), std::nullopt);
    }
}

TEST_F(HttpClientTest, AnswersEveryStatusAsAReplyWithItsBody) {
    HttpClient client(server.Options());
    for (const int status : {201, 400, 401, 404, 409, 426, 429, 500, 503}) {
        SCOPED_TRACE(status);
        // An error status does not fail the task: Await returns the reply with its body, and only
        // EnsureSuccessStatusCode below turns the status into an exception.
        const HttpResponse response = Await(client.SendAsync(Get("status/" + std::to_string(status))));
        EXPECT_EQ(response.statusCode, status);
        EXPECT_EQ(response.body, R"({"ok":false,"error":"e"})");
        // In this list only 201 is below 300, so it alone counts as success and takes the short
        // path out of the loop.
        EXPECT_EQ(response.IsSuccessStatusCode(), status < 300);
        if (status < 300) {
            EXPECT_NO_THROW(response.EnsureSuccessStatusCode());
            continue;
        }
        try {
            response.EnsureSuccessStatusCode();
            ADD_FAILURE() << "no status failure";
        } catch (const HttpRequestException& e) {
            EXPECT_EQ(e.Error(), HttpRequestError::Status);
            EXPECT_EQ(e.StatusCode(), status);
            EXPECT_TRUE(Contains(e.what(), std::to_string(status)));
        }
    }
}

TEST_F(HttpClientTest, FollowsRedirectsOnlyWhenSwitchedOn) {
    HttpClient plain(server.Options());
    const HttpResponse notFollowed = Await(plain.SendAsync(Get("moved")));
    EXPECT_EQ(notFollowed.statusCode, 302);
    EXPECT_EQ(server.Requests().size(), 1u);

    HttpClientOptions options = server.Options();
    options.followRedirects = true;
    HttpClient following(std::move(options));
    const HttpResponse followed = Await(following.SendAsync(Get("moved")));
    EXPECT_EQ(followed.statusCode, 200);
    EXPECT_EQ(followed.body, "echo");
    const auto seen = server.Requests();
    // One request came from the first client and two from the second, which fetched /moved and
    // then the place it points to.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1].target, "/moved");
    EXPECT_EQ(seen[2].target, "/echo");
}

TEST_F(HttpClientTest, ResolvesTargetsUnderTheBaseAddressAndKeepsEscapesIntact) {
    HttpClient client(server.Options("/api/"));
    // The escaped segment must arrive as escaped: the slash as %2F, the space as %20 and the two
    // bytes C3 A9 as %C3%A9. If %2F were decoded on the way, one city name would become two path
    // segments.
    Await(client.SendAsync(Get("v1/planet/cities/" + Uri::EscapePathSegment("a/b c\xC3\xA9"))));
    // The query is sent, but the fragment after # is not part of a request and must be dropped.
    Await(client.SendAsync(Get("v1/trades?since=1#top")));
    // An absolute target replaces the base address entirely, including its /api/ path.
    Await(client.SendAsync(Get(server.Url("/elsewhere"))));
    const auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].target, "/api/v1/planet/cities/a%2Fb%20c%C3%A9");
    EXPECT_EQ(seen[1].target, "/api/v1/trades?since=1");
    EXPECT_EQ(seen[2].target, "/elsewhere");
}

TEST_F(HttpClientTest, TimesOutWithATimeoutFailureNotACancellation) {
    HttpClientOptions options = server.Options();
    // Nothing opens the gate during this test, so the time-out is the only way for the transfer to
    // end, and the short limit keeps the test quick.
    options.timeout = 200ms;
    HttpClient client(std::move(options));
    const auto task = client.SendAsync(Get("slow"));
    const auto failure = FailureOf<HttpRequestException>(task);
    EXPECT_EQ(failure.Error(), HttpRequestError::Timeout);
    // The message holds the resolved URL, although the request was given only the relative target.
    EXPECT_TRUE(Contains(failure.what(), "GET " + server.Url("/slow"))) << failure.what();
    EXPECT_FALSE(task.IsCanceled());
}

TEST_F(HttpClientTest, CancelsMidTransferAtOnce) {
    HttpClient client(server.Options());
    std::stop_source stop;
    const auto task = client.SendAsync(Get("slow"), stop.get_token());
    // Waits until the request has reached the server, so the stop below hits a running transfer
    // and not one still queued. The closed gate also ensures that it cannot have completed on the
    // next line.
    ASSERT_TRUE(server.gate.WaitArrivals(1));
    EXPECT_FALSE(task.IsCompleted());

    stop.request_stop();
    // There is deliberately no wait before this check: the task must already be canceled when
    // request_stop returns.
    EXPECT_TRUE(task.IsCanceled()) << "the task fails when stop is requested, not when the worker next looks";
    EXPECT_EQ(Await(client.SendAsync(Get("echo"))).statusCode, 200) << "the client goes on after a cancellation";
}

TEST_F(HttpClientTest, AStoppedTokenSendsNothing) {
    HttpClient client(server.Options());
    std::stop_source stop;
    stop.request_stop();
    const auto task = client.SendAsync(Get("echo"), stop.get_token());
    EXPECT_TRUE(task.IsCanceled());
    // The stopped request would be recorded if it had gone out. Awaiting a later one gives the
    // client work to finish before the list is examined, and that one must be the only entry.
    Await(client.SendAsync(Get("status/204")));
    const auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].target, "/status/204");
}

TEST_F(HttpClientTest, DisposingAClientCancelsItsTransfersAndNoOtherClients) {
    auto client = std::make_unique<HttpClient>(server.Options());
    HttpClient other(server.Options());
    // Never stopped. It gives one transfer a token of its own, so the test covers disposal with
    // and without a caller's token.
    std::stop_source unused;
    std::vector<Task<HttpResponse>> tasks;
    for (int i = 0; i < 3; ++i) tasks.push_back(client->SendAsync(Get("slow")));
    tasks.push_back(client->SendAsync(Get("slow"), unused.get_token()));
    const auto survivor = other.SendAsync(Get("slow"));
    // Five arrivals are the three plain requests, the one with a token and the one from the other
    // client, so every transfer is under way before the client goes.
    ASSERT_TRUE(server.gate.WaitArrivals(5));

    client.reset();
    // Checked without waiting: destroying the client must complete its tasks before the destructor
    // returns.
    for (const auto& task : tasks) EXPECT_TRUE(task.IsCanceled());
    EXPECT_FALSE(survivor.IsCompleted());

    server.gate.Open();
    EXPECT_EQ(Await(survivor).body, "late");
    EXPECT_EQ(Await(other.SendAsync(Get("echo"))).statusCode, 200);
}

TEST_F(HttpClientTest, AClientMayBeDisposedFromAContinuationOfItsOwnTransfer) {
    auto client = std::make_unique<HttpClient>(server.Options());
    const auto slow = client->SendAsync(Get("slow"));
    ASSERT_TRUE(server.gate.WaitArrivals(1));
    const auto fast = client->SendAsync(Get("echo"));
    // Atomic because the continuation writes it on one thread while the test reads it on another.
    std::atomic<bool> ranElsewhere = false;
    fast.OnCompleted([&client, &ranElsewhere, test = std::this_thread::get_id()] {
        // Stored before the reset, since the reset cancels the slow transfer and that cancellation
        // is what releases the test to read the flag.
        ranElsewhere = std::this_thread::get_id() != test;
        client.reset();
    });
    // Waits for the cancellation that disposing of the client causes. By then client is already
    // null, because unique_ptr::reset clears the pointer before it destroys the object.
    EXPECT_NO_THROW(FailureOf<OperationCanceled>(slow));
    EXPECT_EQ(client, nullptr);
    EXPECT_TRUE(ranElsewhere);
    EXPECT_EQ(fast.Result().statusCode, 200);
}

TEST_F(HttpClientTest, ServesManyClientsFromManyThreadsAtOnce) {
    // Each thread keeps one request in flight: the server's listen backlog is small, and a burst
    // of connections beyond it would wait for the client's SYN retry.
    constexpr int kThreads = 4;
    constexpr int kRequests = 8;
    std::vector<std::unique_ptr<HttpClient>> clients;
    for (int i = 0; i < kThreads; ++i) clients.push_back(std::make_unique<HttpClient>(server.Options()));
    // Sized before the threads start, so each thread appends only to its own inner list and no
    // lock is needed.
    std::vector<std::vector<int>> statuses(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The index t is captured by value: by reference, a thread could see it after the loop has
        // moved on.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRequests; ++i) {
                // Rotates through the clients: thread 1 uses clients 1, 2, 3, 0 and then 1 again.
                // Each client thus serves several threads, and each thread several clients.
                HttpClient& client = *clients[(t + i) % kThreads];
                // The statuses run from 200 to 207 and differ within a thread, so a reply handed
                // to the wrong request of that thread would show in the comparison below.
                statuses[t].push_back(Await(client.SendAsync(Get("status/" + std::to_string(200 + i)))).statusCode);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (const auto& list : statuses) {
        ASSERT_EQ(list.size(), size_t{kRequests});
        for (int i = 0; i < kRequests; ++i) EXPECT_EQ(list[i], 200 + i);
    }
}

// The coroutine keeps only a reference to the client, so the client must outlive the returned
// task. The thread id is taken after the await and tells where the coroutine was resumed.
Task<std::thread::id> ThreadAfterSend(HttpClient& client) {
    co_await client.SendAsync(Get("echo"));
    co_return std::this_thread::get_id();
}

Task<std::thread::id> ThreadAfterSendOnAnyThread(HttpClient& client) {
    // ContinueOnAnyThread opts out of the current scheduler, so the rest may run on whichever
    // thread completes the transfer.
    co_await client.SendAsync(Get("echo")).ContinueOnAnyThread();
    co_return std::this_thread::get_id();
}

TEST_F(HttpClientTest, AnAwaiterResumesThroughItsSchedulerOrAnywhereWhenItOptsOut) {
    HttpClient client(server.Options());
    MainScheduler scheduler;
    // Makes the scheduler current for this thread until the end of the test. It must be in place
    // before the coroutines start, as their awaits are meant to pick it up.
    ScopedCurrentScheduler scope(&scheduler);

    const auto anywhere = ThreadAfterSendOnAnyThread(client);
    // Await blocks this thread and nothing drains the scheduler meanwhile, so the call can succeed
    // only if the coroutine resumes without it.
    EXPECT_NE(Await(anywhere), std::this_thread::get_id());

    const auto here = ThreadAfterSend(client);
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    // Await would not do here: the continuation waits in the scheduler for this very thread to
    // drain it, so a blocked thread would just run into the time limit. The loop drains and checks
    // by turns, with the deadline as its way out.
    while (!here.IsCompleted() && std::chrono::steady_clock::now() < deadline) {
        scheduler.Drain();
        std::this_thread::yield();
    }
    ASSERT_TRUE(here.IsCompleted());
    EXPECT_EQ(here.Result(), std::this_thread::get_id());
}

TEST(HttpClientDeathTest, ExitingWithATransferInFlightStopsTheWorkerCleanly) {
    // The threadsafe style starts the test program anew for the child instead of only forking,
    // which matters because the child needs threads of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child calls std::exit with the transfer still blocked at the gate. That runs static
    // destructors but not those of the block's locals, so neither the client nor the server is
    // shut down in the usual way. If the request never arrives, _Exit skips even the static
    // cleanup and gives code 2, which tells that case from the expected 0.
    EXPECT_EXIT(
        {
            LoopbackServer server;
            HttpClient client(server.Options());
            const auto task = client.SendAsync(Get("slow"));
            if (!server.gate.WaitArrivals(1)) std::_Exit(2);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// A loopback port that refuses connections: bound, never listening.
class RefusingPort {
public:
    RefusingPort() : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The address was zeroed, so its port is 0 and the kernel picks a free one; getsockname
        // then writes the chosen port back into the same structure. The socket stays open until
        // the destructor, which reserves the port while connections to it are refused.
        if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("No loopback port.");
        // The port comes back in network byte order and is converted for use in a URL.
        port_ = ntohs(address.sin_port);
    }
    ~RefusingPort() { ::close(socket_); }
    int Port() const { return port_; }

private:
    int socket_;
    int port_ = 0;
};

TEST(HttpClient, FailsAtTheTransportWithAMessageFreeOfSecrets) {
    RefusingPort refusing;
    HttpClientOptions options;
    options.defaultHeaders.Add("Authorization", "Bearer fv_secret_token");
    HttpClient client(std::move(options));
    const std::string address = "127.0.0.1:" + std::to_string(refusing.Port());
    // Plants a marker in each place a secret could sit: user info, query and, above, a default
    // header. The message may keep only the method, scheme, host, port and path.
    const auto task = client.SendAsync(Get("http://player:hunter2@" + address + "/v1/auth/me?session=abc123#frag"));
    const auto failure = FailureOf<HttpRequestException>(task);
    EXPECT_EQ(failure.Error(), HttpRequestError::Connection);
    const std::string message = failure.what();
    EXPECT_TRUE(Contains(message, "GET http://" + address + "/v1/auth/me")) << message;
    for (const char* secret : {"player", "hunter2", "abc123", "fv_secret_token"}) EXPECT_FALSE(Contains(message, secret)) << message;
}

TEST(HttpClient, RefusesHeaderLinesThatCouldBeSplit) {
    HttpHeaders headers;
    // The last value needs its length spelled out, 3 + 1 + 13 = 17, because a string built from
    // the bare literal would end at the NUL and be just "tok".
    const std::string values[] = {"tok\r\nX-Injected: 1", "tok\rX-Injected: 1", "tok\nX-Injected: 1",
                                  std::string("tok\0X-Injected: 1", 17)};
    for (const auto& value : values) {
        try {
            headers.Add("Authorization", value);
            ADD_FAILURE() << "accepted a value with a line break or NUL";
        } catch (const ArgumentException& e) {
            EXPECT_EQ(e.ParamName(), "value");
            EXPECT_FALSE(Contains(e.what(), "tok")) << "the message quotes the value";
        }
    }
    // Covers an empty name, a space, a colon, a trailing line break and bytes outside ASCII, none
    // of which may occur in a header name.
    for (const std::string name : {"", "X Name", "X:Name", "X-Name\r\n", "X\xC3\xA9"}) {
        SCOPED_TRACE(name);
        try {
            headers.Add(name, "v");
            ADD_FAILURE() << "accepted the name";
        } catch (const ArgumentException& e) {
            EXPECT_EQ(e.ParamName(), "name");
        }
    }
    // A refused Add must leave nothing behind, neither the name nor a shortened value.
    EXPECT_TRUE(headers.Entries().empty());
    // The content type becomes a header line as well, so the same rule applies when the content is
    // built.
    EXPECT_THROW(HttpContent("{}", "application/json\r\nX-Injected: 1"), ArgumentException);

    // Anything else goes unchanged, entity tags included.
    headers.Add("If-None-Match", R"(W/"a b", "c")");
    // The lookup ignores the case of the name, and the quotes, the space and the comma in the
    // value are returned as given.
    EXPECT_EQ(headers.Get("if-none-match"), R"(W/"a b", "c")");
}

TEST(HttpClient, RefusesWhatItCannotSend) {
    EXPECT_EQ(HttpClient().Options().timeout, 100s) << "the default time-out is finite";
    EXPECT_FALSE(HttpClient().Options().followRedirects);
    // Unusable options are refused by the constructor, before there is any request to fail: a
    // scheme other than HTTP here, a time-out of zero below.
    EXPECT_THROW(HttpClient({.baseAddress = Uri::Parse("ftp://h/")}), ArgumentException);
    EXPECT_THROW(HttpClient({.timeout = 0ms}), ArgumentOutOfRangeException);

    HttpClient noBase;
    // The exception comes from SendAsync itself on the calling thread, not through a task, so no
    // Await is needed. A relative target needs a base address to resolve against; the other cases
    // are a foreign scheme, an unescaped space and a GET with content.
    EXPECT_THROW(noBase.SendAsync(Get("v1/city")), ArgumentException);
    EXPECT_THROW(noBase.SendAsync(Get("ftp://127.0.0.1/x")), ArgumentException);
    EXPECT_THROW(noBase.SendAsync(Get("http://127.0.0.1/a b")), ArgumentException);
    EXPECT_THROW(noBase.SendAsync(HttpRequest(HttpMethod::Get, "http://127.0.0.1/", HttpContent::Json("{}"))), ArgumentException);
}

}  // namespace
