// What reading a settings file found: errors, which stop the header, and notes, which tell what
// was left out of it (a key given twice, with --duplicates). Each keeps the first few in full (the
// report shows no more) and a count of all. Every one has the line it was found on, counted from 1,
// and where it is known the column, in bytes from 1.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace keltrop {

constexpr std::size_t max_shown_errors = 10;

struct Diagnostic {
    std::size_t line;
    std::string message;
    std::size_t column = 0; // 0: not known
};

class DiagnosticList {
public:
    void add(std::size_t line, std::string message, std::size_t column = 0) {
        if (shown_.size() < max_shown_errors) {
            shown_.push_back(Diagnostic{line, std::move(message), column});
        }
        ++total_;
    }

    const std::vector<Diagnostic>& shown() const { return shown_; }
    // Those shown in the order of their lines (the same line: in the order found).
    void sort_by_line() {
        std::stable_sort(shown_.begin(), shown_.end(),
                         [](const Diagnostic& a, const Diagnostic& b) { return a.line < b.line; });
    }
    // Each message shown replaced by what `convert` makes of it.
    template <class Convert> void convert_messages(Convert convert) {
        for (Diagnostic& d : shown_) {
            d.message = convert(d.message);
        }
    }
    std::size_t total() const { return total_; }
    bool empty() const { return total_ == 0; }

private:
    std::vector<Diagnostic> shown_;
    std::size_t total_ = 0;
};

// The errors, and beside them the notes.
class Diagnostics : public DiagnosticList {
public:
    void note(std::size_t line, std::string message, std::size_t column = 0) {
        notes_.add(line, std::move(message), column);
    }
    const DiagnosticList& notes() const { return notes_; }

    void sort_by_line() {
        DiagnosticList::sort_by_line();
        notes_.sort_by_line();
    }
    template <class Convert> void convert_messages(Convert convert) {
        DiagnosticList::convert_messages(convert);
        notes_.convert_messages(convert);
    }

private:
    DiagnosticList notes_;
};

} // namespace keltrop
