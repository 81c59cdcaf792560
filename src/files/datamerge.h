#pragma once

#include "base/linesplitter.h"
#include "files/lineorder.h"
#include "files/pagebuffer.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The merge of data files: the files' bytes joined one after another are read as lines, and the
// distinct lines are written in ascending order, each followed by CR LF.
namespace kestrune {

// The distinct lines of merged data in ascending order, each followed by CR LF.
struct MergedLines {
    PageBuffer bytes;
    size_t count = 0;
};

// Takes the lines of the merged data in their order and gives the distinct ones in ascending
// order; of each group of duplicates, the first that came. Lines of at most 16 ASCII digits
// are sorted as numbers without the collation when the locale sorts digits in byte order.
class LineMerger {
public:
    explicit LineMerger(const LineOrder& order);
    ~LineMerger();
    LineMerger(const LineMerger&) = delete;
    LineMerger& operator=(const LineMerger&) = delete;

    // Text lines from which their collation keys are made on two threads.
    static constexpr size_t ParallelKeysFrom = 20000;

    void add(std::string_view line);
    // The merger is empty afterwards.
    MergedLines finish();

private:
    struct TextLine {
        size_t offset;
        size_t length;
    };
    struct SortedText;
    class TextSorter;

    SortedText sortText();
    // The collation keys of the text lines `first` to `last`, in that order, appended to `into`.
    void makeKeys(const LineOrder& order, size_t first, size_t last, SortedText& into) const;
    std::string_view textLine(size_t line) const;

    const LineOrder& m_order;
    PageBuffer m_digits; // the digit lines, packed, in their order
    size_t m_digitCount = 0;
    PageBuffer m_textBytes;
    std::vector<TextLine> m_text;
};

struct MergeOutcome {
    size_t lines = 0; // the number of lines written
    std::exception_ptr inputFailure; // an input that could not be opened or read: the merge holds
                                     // the inputs before it, and none after it
};

// Merges the files `inputs`, in this order, into the file `output`, which may be one of them:
// every input is read before the output is written, and the output is replaced in one step, so
// that a failure never leaves it partly written.
// An input that cannot be opened (StreamError "Cannot open file %s") or read ("Stream read error")
// ends the reading; what was read is merged and written, and the failure is returned. An output
// that cannot be created throws StreamError "Cannot create file %s" before any input is read;
// one that cannot be written throws the same ("Stream write error" when the disk is full). Either
// leaves every file as it was.
MergeOutcome mergeDataFiles(
    const std::vector<std::filesystem::path>& inputs, const std::filesystem::path& output, const LineOrder& order);

} // namespace kestrune
