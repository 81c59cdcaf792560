#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace kestrune {

// One step of a most-significant-digit radix sort, in place (the American flag sort): orders the
// items of [first, last) by their digit, digitOf(item) below `buckets`, keeping nothing else of
// their order, and returns where each digit's items begin, and the end. The items are counted in
// one pass and each is then moved once, straight to its bucket's next free place.
template <class T, class DigitOf>
std::vector<size_t> radixPartition(T* first, T* last, size_t buckets, DigitOf digitOf)
{
    std::vector<size_t> start(buckets + 1, 0);
    for (T* e = first; e != last; ++e)
        ++start[digitOf(*e) + 1];
    for (size_t b = 0; b < buckets; ++b)
        start[b + 1] += start[b];
    std::vector<size_t> next(start.begin(), start.end() - 1);
    for (size_t b = 0; b < buckets; ++b) {
        const size_t end = start[b + 1];
        while (next[b] < end) {
            T moving = first[next[b]];
            size_t digit = digitOf(moving);
            while (digit != b) {
                std::swap(moving, first[next[digit]++]);
                digit = digitOf(moving);
            }
            first[next[b]++] = moving;
        }
    }
    return start;
}

} // namespace kestrune
