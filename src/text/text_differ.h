#pragma once

// Character-level differ between two texts and the mapping of a position in
// the first text to the corresponding position in the second.
//
// Positions and lengths are UTF-16 code units, as QString and QTextDocument
// count them. An edit never starts or ends inside a surrogate pair (unless the
// text itself holds a lone surrogate), so a mapped position is always a valid
// cursor position.
//
// The differ bounds its own work: past its deadline or size limit it stops
// refining and leaves the rest of the undiffed middle as one deletion and one
// insertion, marked `undiffed`. Positions inside such a stretch are mapped in
// proportion, so a reading position still lands at a sensible place.

#include <QString>
#include <QStringView>

#include <vector>

namespace qv {

enum class DiffOperation : signed char { Delete = -1, Equal = 0, Insert = 1 };

struct DiffEdit {
    DiffOperation operation = DiffOperation::Equal;
    int from_pos = 0;      // start in the first text (where an insertion goes, for Insert)
    int to_pos = 0;        // start in the second text (where a deletion was, for Delete)
    int length = 0;        // UTF-16 units of the first text (Delete) or the second (Insert, Equal)
    bool undiffed = false; // part of a stretch the differ gave up on (time or size limit)

    int from_end() const { return from_pos + (operation == DiffOperation::Insert ? 0 : length); }
    int to_end() const { return to_pos + (operation == DiffOperation::Delete ? 0 : length); }
};

struct DiffOptions {
    // Time budget of one diff; past it the rest is left coarse. 0 or less: no limit
    // (and no half-match shortcut, which may give a longer script).
    double timeout_seconds = 1.0;
    // Largest combined length of the two differing middles (after the common prefix
    // and suffix are set aside) that is diffed at all; a larger middle is coarse.
    int max_length = 4'000'000;
    // Diff lines first and refine only the changed runs; faster on long texts with
    // scattered changes, slightly less exact.
    bool line_mode = false;
    // Align the edits to word and line boundaries and drop trivial equalities.
    bool semantic_cleanup = true;
};

// The edit script between two texts; keeps both texts (implicitly shared, no copy).
class EditScript {
public:
    EditScript() = default;

    const QString& source() const { return source_; }
    const QString& target() const { return target_; }
    const std::vector<DiffEdit>& edits() const { return edits_; }
    // True when a time or size limit left part of the script coarse.
    bool coarse() const { return coarse_; }

    // The text an edit covers (the first text's for Delete, the second's otherwise).
    QStringView text(const DiffEdit& edit) const;

    // Maps a position of the first text to the second. A position inside deleted
    // text maps to the place of the deletion; a position where text was inserted
    // maps to after the insertion. Out-of-range positions are clamped first.
    int map_position(int pos) const;
    // The same from the second text to the first (inserted text maps to the place
    // of the insertion).
    int map_position_back(int pos) const;

    // Aligns the edits to word and line boundaries and drops trivial equalities.
    void cleanup_semantic();

private:
    friend EditScript diff_texts(const QString& from, const QString& to,
                                 const DiffOptions& options);

    QString source_;
    QString target_;
    std::vector<DiffEdit> edits_;
    bool coarse_ = false;
};

// Computes the edit script from `from` to `to` (cleaned up when the options ask).
EditScript diff_texts(const QString& from, const QString& to,
                      const DiffOptions& options = DiffOptions());

// One-off mapping of `pos` in `from` to `to`. Returns -1 only when the differ could
// not run at all (out of memory); callers then fall back to the unmapped position.
int map_position(const QString& from, const QString& to, int pos,
                 const DiffOptions& options = DiffOptions());

// Keeps the script of the last text pair, so that mapping many positions between
// the same two texts (every scroll step while editor and prompt are linked) costs a
// comparison of the texts and a binary search. Asking for the reverse pair reuses
// the same script backwards.
class TextDiffer {
public:
    explicit TextDiffer(const DiffOptions& options = DiffOptions());

    const DiffOptions& options() const { return options_; }
    void set_options(const DiffOptions& options);

    // The script from `from` to `to`, computed again only when a text changed.
    const EditScript& script(const QString& from, const QString& to);

    // Maps `pos` in `from` to `to`; -1 when the differ could not run (out of memory).
    int map_position(const QString& from, const QString& to, int pos);

    // Forgets the cached script.
    void clear();

private:
    enum class CacheHit { None, Forward, Backward };
    CacheHit lookup(const QString& from, const QString& to) const;

    DiffOptions options_;
    EditScript cached_;
    bool valid_ = false;
};

} // namespace qv
