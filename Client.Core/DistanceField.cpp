/*
 * Solves the same one-dimensional problem along every row and then along every column. Euclidean
 * copies a line into a buffer, SquaredDistances builds the envelope with crossings from Meet and
 * samples it, and the result goes back into the grid. The rows must be finished before the columns
 * start, because the column pass takes the row results as its heights. Blur is independent of this
 * and smooths whatever the grid holds.
 */
#include "Client.Core/DistanceField.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "Engine/Core/Exceptions.h"

namespace Fernvale::Client::Core::DistanceField {
namespace {

void CheckSize(std::span<float> d, int32_t size) {
    if (size > 0 && d.size() < static_cast<size_t>(size) * static_cast<size_t>(size))
        throw Engine::ArgumentException("needs size \u00D7 size values", "d");
}

// Where the parabolas of p and q meet.
float Meet(const std::vector<float>& f, int32_t p, int32_t q) {
    // Equating the two parabolas cancels the squared unknown and leaves one crossing, so p and q
    // must differ. With p = 0, q = 2, f[p] = 0 and f[q] = 4 it lies at (4 + 4 - 0) / 4 = 2; right
    // of it q is lower.
    const float fq = static_cast<float>(q), fp = static_cast<float>(p);
    return ((fq * fq + f[static_cast<size_t>(q)]) - (fp * fp + f[static_cast<size_t>(p)])) / ((fq - fp) * 2.0f);
}

// The lower envelope of the parabolas (q - p)^2 + f[p], sampled at every q.
void SquaredDistances(const std::vector<float>& f, std::vector<float>& result, std::vector<int32_t>& hull,
                      std::vector<float>& bounds, int32_t n) {
    constexpr float infinity = std::numeric_limits<float>::infinity();
    int32_t k = 0;
    hull[0] = 0;
    bounds[0] = -infinity;
    bounds[1] = infinity;
    for (int32_t q = 1; q < n; ++q) {
        float s = Meet(f, hull[static_cast<size_t>(k)], q);
        // A crossing at or before the top parabola's own start means the new one hides it, so it
        // is dropped. bounds[0] is minus infinity, which no finite crossing reaches, so k stays at
        // 0 or above.
        while (s <= bounds[static_cast<size_t>(k)]) {
            --k;
            s = Meet(f, hull[static_cast<size_t>(k)], q);
        }
        ++k;
        hull[static_cast<size_t>(k)] = q;
        bounds[static_cast<size_t>(k)] = s;
        bounds[static_cast<size_t>(k) + 1] = infinity;
    }
    k = 0;
    for (int32_t q = 0; q < n; ++q) {
        while (bounds[static_cast<size_t>(k) + 1] < static_cast<float>(q)) ++k;
        const int32_t p = hull[static_cast<size_t>(k)];
        const float dq = static_cast<float>(q - p);
        result[static_cast<size_t>(q)] = dq * dq + f[static_cast<size_t>(p)];
    }
}

}  // namespace

void Euclidean(std::span<float> d, int32_t size) {
    CheckSize(d, size);
    const size_t n = static_cast<size_t>(std::max(size, 0));
    std::vector<float> line(n), result(n), bounds(n + 1);
    std::vector<int32_t> hull(n);
    if (size <= 0) return;
    for (size_t row = 0; row < n; ++row) {
        std::copy_n(d.begin() + static_cast<std::ptrdiff_t>(row * n), n, line.begin());
        SquaredDistances(line, result, hull, bounds, size);
        std::copy(result.begin(), result.end(), d.begin() + static_cast<std::ptrdiff_t>(row * n));
    }
    for (size_t column = 0; column < n; ++column) {
        for (size_t row = 0; row < n; ++row) line[row] = d[row * n + column];
        SquaredDistances(line, result, hull, bounds, size);
        // The root waits until both passes have added their squares: a lone source 3 columns and 4
        // rows away gives 9 after the rows, 16 + 9 = 25 here, and so 5.
        for (size_t row = 0; row < n; ++row) d[row * n + column] = std::sqrt(result[row]);
    }
}

void Blur(std::span<float> d, int32_t size) {
    CheckSize(d, size);
    if (size <= 0) return;
    const size_t n = static_cast<size_t>(size);
    // Sums read this copy, since d already holds blurred values for earlier texels.
    const std::vector<float> copy(d.begin(), d.begin() + static_cast<std::ptrdiff_t>(n * n));
    constexpr float weights[3][3] = {{1, 2, 1}, {2, 4, 2}, {1, 2, 1}};
    auto clamp = [size](int32_t v) { return static_cast<size_t>(std::clamp(v, 0, size - 1)); };
    for (int32_t i = 0; i < size; ++i) {
        for (int32_t j = 0; j < size; ++j) {
            float sum = 0.0f;
            for (int32_t di = -1; di <= 1; ++di)
                for (int32_t dj = -1; dj <= 1; ++dj)
                    sum += copy[clamp(i + di) * n + clamp(j + dj)] * weights[di + 1][dj + 1];
            // The weights add up to 16, so a flat area keeps its value.
            d[static_cast<size_t>(i) * n + static_cast<size_t>(j)] = sum * 0.0625f;
        }
    }
}

}  // namespace Fernvale::Client::Core::DistanceField
