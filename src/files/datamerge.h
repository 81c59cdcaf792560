#pragma once

#include "base/linesplitter.h"
#include "files/digitkeys.h"
#include "files/lineorder.h"
#include "files/linewriter.h"
#include "files/mergefiles.h" // the merge of files, which the callers of the merge find here too
#include "files/pagebuffer.h"

#include <cstdint>
#include <string_view>
#include <vector>

// The merge of data files: the files' bytes joined one after another are read as lines, and the
// distinct lines are written in ascending order, each followed by CR LF.
namespace kestrune {

class WeightTable;

// The distinct lines of merged data in ascending order, each followed by CR LF.
struct MergedLines {
    PageBuffer bytes;
    size_t count = 0;
};

// Takes the lines of the merged data in their order and gives the distinct ones in ascending
// order; of each group of duplicates, the first that came.
//
// Lines of at most 16 ASCII digits are sorted as numbers when the locale sorts digits in byte
// order. Other lines made only of characters that the locale's WeightTable holds are sorted by
// their weights from that table, the rest by collation keys; where the kinds meet, MixedOrder
// compares them. Short lines that repeat exactly are dropped as they come.
class LineMerger {
public:
    explicit LineMerger(const LineOrder& order);
    ~LineMerger();
    LineMerger(const LineMerger&) = delete;
    LineMerger& operator=(const LineMerger&) = delete;

    // Lines with collation keys from which their keys are made on two threads.
    static constexpr size_t ParallelKeysFrom = 20000;
    // Lines that the weight table covers from which they are sorted on two threads.
    static constexpr size_t ParallelSortFrom = 65536;
    // The longest line that can be sorted.
    static constexpr size_t MaxLine = (size_t(1) << 31) - 1;

    // Takes one whole line.
    void add(std::string_view line);

    // The merged data read straight into the merger, so that no line is copied however long it is:
    // room for `size` bytes, of which takeRead() takes the first `bytes`, with every line that
    // they complete. Not to be mixed with add().
    char* readBuffer(size_t size);
    void takeRead(size_t bytes);
    // The end of the data: takes its last line if that has no line end.
    void endOfData();
    // Whether the data has ended at a NUL, after which nothing more is taken.
    bool ended() const { return m_splitter.ended(); }

    // The memory that the lines held take, with what sorting them adds.
    size_t heldBytes() const;
    // Whether it holds a line (not counting an unfinished one).
    bool holdsLines() const
    {
        return m_kept != 0 || m_digits.count() != 0 || m_shortDigits.size() != 0 || m_emptyLineSeen;
    }

    // Writes the distinct lines held, in ascending order and each followed by CR LF, to `write` in
    // pieces, and returns how many. The merger holds no line afterwards but an unfinished one.
    size_t writeSorted(const OutputSink& write);
    // All lines, ended, sorted and gathered in memory. The merger is empty afterwards.
    MergedLines finish();

    struct FastLine;
    struct TextLine;

private:
    struct SortedText;
    class TextSorter;
    class FastSorter;
    class SourceMerge;

    // Notes a line that is to stand at `offset` in m_store; false when its bytes need no place
    // there (a digit line, or an exact repeat of a short line).
    bool keep(std::string_view line, size_t offset);
    bool repeatsShortLine(std::string_view line);
    std::string_view textLine(size_t line) const;
    std::string_view fastLine(const FastLine& line) const;
    SortedText sortText();
    // The collation keys of the text lines `first` to `last`, in that order, appended to `into`.
    void makeKeys(const LineOrder& order, size_t first, size_t last, SortedText& into) const;
    size_t sortFast();
    std::vector<uint64_t> shortDigitKeys() const;
    void clearLines();

    // The weight table, asked for when the first line that needs it comes.
    const WeightTable* weights();

    const LineOrder& m_order;
    const WeightTable* m_weights = nullptr;
    bool m_weighed = false;
    LineSplitter m_splitter;
    // The bytes of the lines taken, one after another, then the unfinished line and new bytes.
    PageBuffer m_store;
    size_t m_kept = 0;
    DigitKeys m_digits; // lines of 7 to 16 digits
    PageBuffer m_shortDigits; // lines of up to 6 digits: one bit for each possible line
    PageBuffer m_fast; // FastLine: lines that the weight table covers
    size_t m_fastCount = 0;
    PageBuffer m_text; // TextLine: the other lines
    size_t m_textCount = 0;
    size_t m_textBytes = 0;
    // Short lines taken so far, as their bytes in a number, in a table of open addressing.
    std::vector<uint64_t> m_shortLines;
    size_t m_shortLineCount = 0;
    bool m_emptyLineSeen = false;
};

} // namespace kestrune
