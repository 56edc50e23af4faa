#pragma once

// Internals of the text differ (text_differ.h): the edit script as a list of
// operation lengths over two UTF-16 buffers, the diff itself and its clean-ups.
// An operation carries no text and no position: Equal and Delete consume the
// first text, Equal and Insert the second, so positions are running sums. That
// keeps the script small and lets the clean-ups move edit boundaries by changing
// lengths only.

#include <vector>

namespace qv::diff_detail {

enum Kind : signed char {
    DEL = -1,
    EQ = 0,
    INS = 1,
    // An equality the semantic clean-up gave up: counts as a deletion plus an
    // insertion of the same text until the next merge.
    REPL = 2,
};

struct Op {
    signed char kind;
    bool undiffed; // given up on by a time or size limit
    int len;
};
using Ops = std::vector<Op>;

// The two texts an Ops list runs over.
struct Texts {
    const char16_t* a;
    int n;
    const char16_t* b;
    int m;
};

// Shared limits of one diff: a deadline on qv::monotonic() and a size limit.
class Budget {
public:
    Budget(double timeout_seconds, long long max_length);
    bool has_deadline() const { return has_deadline_; }
    // True once the deadline has passed (reads the clock).
    bool expired();
    // True when a middle of this combined length must not be diffed.
    bool too_large(long long combined_length) const { return combined_length > max_length_; }
    // Set whenever some stretch was left coarse.
    bool gave_up = false;

private:
    bool has_deadline_;
    bool expired_ = false;
    double deadline_ = 0;
    long long max_length_;
};

// Appends an operation, merging it into the last one of the same kind; skips
// empty ones.
inline void push_op(Ops& out, signed char kind, int len, bool undiffed = false) {
    if (len <= 0) {
        return;
    }
    if (!out.empty() && out.back().kind == kind) {
        out.back().len += len;
        out.back().undiffed = out.back().undiffed || undiffed;
        return;
    }
    out.push_back(Op{kind, undiffed, len});
}

inline bool is_high_surrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
inline bool is_low_surrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Length of the common prefix / suffix of two buffers.
int common_prefix(const char16_t* a, int n, const char16_t* b, int m);
int common_suffix(const char16_t* a, int n, const char16_t* b, int m);

// Appends the edit script from t.a to t.b to `out` (not merged).
void diff_main(const Texts& t, bool line_mode, Budget& budget, Ops& out);

// Normalises a script: one deletion and one insertion between equalities, common
// prefixes and suffixes of edits moved into the equalities, single edits shifted
// over equalities where that removes one. Drops empty operations.
void cleanup_merge(const Texts& t, Ops& ops);

// Drops equalities no longer than the edits on both sides, aligns edits to word
// and line boundaries, and turns overlaps of a deletion and an insertion into
// equalities. Expects a merged script.
void cleanup_semantic(const Texts& t, Ops& ops);

// Aligns edits to word and line boundaries (part of cleanup_semantic).
void cleanup_semantic_lossless(const Texts& t, Ops& ops);

// Moves edit boundaries that fall inside a surrogate pair outward, so no edit
// starts or ends between the two halves of a character. Run last: a merge would
// move the shared half back out.
void fix_surrogate_boundaries(const Texts& t, Ops& ops);

} // namespace qv::diff_detail
