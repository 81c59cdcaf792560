#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <filesystem>
#include <vector>

// The merge of data files on disk: the inputs read within a budget of memory, sorted parts
// spilled to disk when the lines do not fit, and the output written in one step.
namespace kestrune {

class LineOrder;

// What a merge has done, for a window to show while it runs on a thread of its own, and the way
// to stop it. Safe to use from any thread.
class MergeProgress {
public:
    // How far the merge has come, in thousandths.
    int permille() const { return m_permille.load(); }
    // Asks the merge to stop: it throws MergeCancelled at its next step and leaves every file as
    // it was.
    void cancel() { m_cancelled = true; }
    bool cancelled() const { return m_cancelled.load(); }

    // For the merge: moves the figure on (never back) and stops here when cancelled.
    void advance(int permille);

private:
    std::atomic<int> m_permille {0};
    std::atomic<bool> m_cancelled {false};
};

// A merge stopped by MergeProgress::cancel(): no failure, and nothing to report.
class MergeCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "The merge was cancelled"; }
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
//
// Memory stays within a budget: about two and a half times the inputs' size, and at most half the
// memory that the machine has free. Lines beyond it are sorted in parts (spill files), which wait
// in nameless files beside the file that the output replaces until a k-way merge joins them into
// the output.
MergeOutcome mergeDataFiles(const std::vector<std::filesystem::path>& inputs, const std::filesystem::path& output,
    const LineOrder& order, MergeProgress* progress = nullptr);

// The same with a budget of memory given in bytes.
MergeOutcome mergeDataFiles(const std::vector<std::filesystem::path>& inputs, const std::filesystem::path& output,
    const LineOrder& order, size_t memoryBudget, MergeProgress* progress = nullptr);

} // namespace kestrune
