// The merge's quick ways against its plain ones: data read into the merger in pieces gives what its
// lines one by one give, lines that the weight table covers compare through it as the collator
// compares them, and so do lines of any kinds through MixedOrder, whichever quick way each offers.
#include "base/linesplitter.h"
#include "files/datamerge.h"
#include "files/digitkeys.h"
#include "files/lineorder.h"
#include "files/mixedorder.h"
#include "files/weighttable.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

int sign(int value)
{
    return (value > 0) - (value < 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 4096)
        return 0;
    static const kestrune::LineOrder root("");
    static const kestrune::LineOrder chinese("zh_CN");
    static const kestrune::LineOrder japanese("ja");
    const kestrune::LineOrder& order = data[0] % 3 == 0 ? root : data[0] % 3 == 1 ? chinese : japanese;
    const size_t piece = 1 + data[1] % 64;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);
    const std::vector<std::string> lines = kestrune::splitLines(bytes);

    kestrune::LineMerger byLine(order);
    for (const std::string& line : lines)
        byLine.add(line);
    const kestrune::MergedLines expected = byLine.finish();
    kestrune::LineMerger inPlace(order);
    for (size_t at = 0; at < bytes.size() && !inPlace.ended(); at += piece) {
        const size_t n = std::min(piece, bytes.size() - at);
        std::copy_n(bytes.data() + at, n, inPlace.readBuffer(n));
        inPlace.takeRead(n);
    }
    const kestrune::MergedLines merged = inPlace.finish();
    if (merged.bytes.view() != expected.bytes.view() || merged.count != expected.count)
        std::abort();

    const kestrune::WeightTable* table = order.weights();
    kestrune::MixedOrder mixed(order, table);
    std::u16string folded;
    std::string keys[2];
    // A line as the merge may hold it: with a collation key or without, a digit line with its
    // text or only its number.
    const auto mixedLine = [&](const std::string& text, unsigned way, std::string& key) {
        kestrune::MixedLine line;
        line.text = text;
        line.isDigits = order.digitsSortByBytes() && kestrune::packDigits(text, line.digits);
        uint64_t chunk;
        line.covered = table && table->covers(text, chunk);
        if (line.isDigits && way % 2 != 0)
            line.text = {};
        if (!line.isDigits && way % 2 != 0) {
            order.foldedText(text, folded);
            key.clear();
            order.appendSortKey(folded, key);
            line.key = key;
        }
        return line;
    };
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        const unsigned way = bytes[i % bytes.size()];
        const int got = mixed.compare(mixedLine(lines[i], way, keys[0]), mixedLine(lines[i + 1], way >> 1, keys[1]));
        if (sign(got) != sign(order.compare(lines[i], lines[i + 1])))
            std::abort();
    }

    for (size_t i = 0; table && i + 1 < lines.size(); ++i) {
        const std::string& a = lines[i];
        const std::string& b = lines[i + 1];
        const int want = sign(order.compare(a, b));
        uint64_t chunk;
        const bool coversA = table->covers(a, chunk);
        const bool coversB = table->covers(b, chunk);
        if (coversA && coversB) {
            if (sign(table->compare(a, b)) != want || table->sameFolded(a, b) != (want == 0))
                std::abort();
        } else if (coversA) {
            const int c = table->comparePrimariesBefore(a, b);
            if (c != 0 && c != want)
                std::abort();
        }
    }
    return 0;
}
