/*
 * Turns two texts into a list of edits and uses that list to carry a cursor position from one text
 * to the other. diff_texts runs the diff on raw UTF-16 buffers, cleans the resulting ops in place,
 * then converts them to edits with absolute positions. The mapping finds the edit around a
 * position by binary search, so the edits must stay in text order. TextDiffer keeps the last
 * script with both its texts and compares each request against them, to choose between reading it
 * forwards, reading it backwards and diffing again.
 */
#include "text/text_differ.h"

#include "app/clock.h"
#include "app/log.h"
#include "text/diff_core.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace qv {

namespace {

using namespace diff_detail;

const char16_t* units(const QString& s) {
    return reinterpret_cast<const char16_t*>(s.utf16());
}

// The result points into both strings' buffers without owning them, so the strings must outlive it
// and stay unchanged meanwhile.
Texts texts_of(const QString& from, const QString& to) {
    return Texts{units(from), int(from.size()), units(to), int(to.size())};
}

// Ops carry lengths but no positions; running totals supply those. Equal 3, Delete 2, Insert 4
// become edits at (0,0), (3,3) and (5,3), as a deletion advances the first text alone and an
// insertion the second alone.
std::vector<DiffEdit> to_edits(const Ops& ops) {
    std::vector<DiffEdit> edits;
    edits.reserve(ops.size());
    int p1 = 0;
    int p2 = 0;
    for (const Op& op : ops) {
        DiffEdit e;
        e.operation = DiffOperation(op.kind);
        e.from_pos = p1;
        e.to_pos = p2;
        e.length = op.len;
        e.undiffed = op.undiffed;
        edits.push_back(e);
        if (op.kind != INS) {
            p1 += op.len;
        }
        if (op.kind != DEL) {
            p2 += op.len;
        }
    }
    return edits;
}

Ops to_ops(const std::vector<DiffEdit>& edits) {
    Ops ops;
    ops.reserve(edits.size());
    for (const DiffEdit& e : edits) {
        ops.push_back(Op{static_cast<signed char>(e.operation), e.undiffed, e.length});
    }
    return ops;
}

// Content comparison with memcmp: several times faster than QString's own.
bool same_text(const QString& x, const QString& y) {
    return x.size() == y.size() &&
           (x.isSharedWith(y) ||
            std::memcmp(x.constData(), y.constData(), size_t(x.size()) * sizeof(QChar)) == 0);
}

// Keeps a mapped position off the second half of a surrogate pair.
int off_pair_half(const QString& text, int pos) {
    if (pos > 0 && pos < text.size() && text.at(pos).isLowSurrogate() &&
        text.at(pos - 1).isHighSurrogate()) {
        return pos - 1;
    }
    return pos;
}

// Maps pos through the edits, reading them forwards (first text to second) or
// backwards. `gone` is the operation whose text exists only on the mapped-from
// side; a position inside it maps to its place, or in proportion across the
// replacement when the differ gave up on that stretch.
int map_through(const std::vector<DiffEdit>& edits, const QString& from_text,
                const QString& to_text, int pos, bool forward) {
    pos = std::clamp(pos, 0, int(from_text.size()));
    const DiffOperation gone = forward ? DiffOperation::Delete : DiffOperation::Insert;
    const DiffOperation added = forward ? DiffOperation::Insert : DiffOperation::Delete;
    auto src_pos = [&](const DiffEdit& e) { return forward ? e.from_pos : e.to_pos; };
    auto src_end = [&](const DiffEdit& e) { return forward ? e.from_end() : e.to_end(); };
    auto dst_pos = [&](const DiffEdit& e) { return forward ? e.to_pos : e.from_pos; };

    // The first edit that reaches past pos on the mapped-from side.
    const auto it = std::upper_bound(edits.begin(), edits.end(), pos,
                                     [&](int p, const DiffEdit& e) { return p < src_end(e); });
    // An empty script, or a position at the end that no edit reaches past, maps to the end.
    if (it == edits.end()) {
        return int(to_text.size());
    }
    // This is an equality: added text has no length on the mapped-from side, so the search steps
    // over it. With Equal 3, Insert 2, Equal 4, position 3 skips the insertion and maps to 5.
    if (it->operation != gone) {
        return dst_pos(*it) + (pos - src_pos(*it));
    }
    // The counterpart may stand on either side, since a backward reading meets the pair in the
    // opposite order.
    if (it->undiffed) {
        const DiffEdit* partner = nullptr;
        if (it + 1 != edits.end() && (it + 1)->operation == added) {
            partner = &*(it + 1);
        } else if (it != edits.begin() && (it - 1)->operation == added) {
            partner = &*(it - 1);
        }
        if (partner != nullptr && it->length > 0) {
            // Widened so that the product can't overflow an int. Offset 30 in a 100-unit deletion
            // replaced by 50 units gives 15.
            const long long offset = (long long)(pos - src_pos(*it)) * partner->length / it->length;
            return off_pair_half(to_text, dst_pos(*partner) + int(offset));
        }
    }
    return dst_pos(*it);
}

} // namespace

// The view refers to this script's own texts, so it must not outlive them, and the edit must come
// from this script.
QStringView EditScript::text(const DiffEdit& edit) const {
    if (edit.operation == DiffOperation::Delete) {
        return QStringView(source_).mid(edit.from_pos, edit.length);
    }
    return QStringView(target_).mid(edit.to_pos, edit.length);
}

int EditScript::map_position(int pos) const {
    return map_through(edits_, source_, target_, pos, true);
}

int EditScript::map_position_back(int pos) const {
    return map_through(edits_, target_, source_, pos, false);
}

// Works on ops rather than edits, so the positions are recomputed afterwards. The surrogate fix
// comes last because the cleanup can move edit boundaries.
void EditScript::cleanup_semantic() {
    const Texts t = texts_of(source_, target_);
    Ops ops = to_ops(edits_);
    diff_detail::cleanup_semantic(t, ops);
    fix_surrogate_boundaries(t, ops);
    edits_ = to_edits(ops);
}

EditScript diff_texts(const QString& from, const QString& to, const DiffOptions& options) {
    const double t0 = qv::monotonic();
    EditScript script;
    script.source_ = from;
    script.target_ = to;
    const Texts t = texts_of(from, to);
    Budget budget(options.timeout_seconds, options.max_length);
    Ops ops;
    diff_main(t, options.line_mode, budget, ops);
    cleanup_merge(t, ops);
    if (options.semantic_cleanup) {
        diff_detail::cleanup_semantic(t, ops);
    }
    fix_surrogate_boundaries(t, ops);
    script.coarse_ = budget.gave_up;
    script.edits_ = to_edits(ops);
    if (script.coarse_) {
        qv::log(QStringLiteral("Text diff left a coarse script (%1 -> %2 characters, %3 edits)")
                    .arg(from.size())
                    .arg(to.size())
                    .arg(script.edits_.size()));
    }
    qv::perf(QStringLiteral("text diff"), t0,
             QStringLiteral("chars=%1/%2").arg(from.size()).arg(to.size()));
    return script;
}

int map_position(const QString& from, const QString& to, int pos, const DiffOptions& options) {
    try {
        return diff_texts(from, to, options).map_position(pos);
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

TextDiffer::TextDiffer(const DiffOptions& options) : options_(options) {}

void TextDiffer::set_options(const DiffOptions& options) {
    options_ = options;
    clear();
}

void TextDiffer::clear() {
    cached_ = EditScript();
    valid_ = false;
}

TextDiffer::CacheHit TextDiffer::lookup(const QString& from, const QString& to) const {
    // The flag is needed because a default script holds two empty texts and would otherwise match
    // an empty pair.
    if (!valid_) {
        return CacheHit::None;
    }
    if (same_text(from, cached_.source()) && same_text(to, cached_.target())) {
        return CacheHit::Forward;
    }
    if (same_text(from, cached_.target()) && same_text(to, cached_.source())) {
        return CacheHit::Backward;
    }
    return CacheHit::None;
}

// A backward hit isn't enough here, as the caller gets the edits themselves and they must run from
// the first text to the second. The returned reference shows another pair once a later call
// replaces the script.
const EditScript& TextDiffer::script(const QString& from, const QString& to) {
    if (lookup(from, to) != CacheHit::Forward) {
        // Stays false if diff_texts throws, so the next call diffs again.
        valid_ = false;
        cached_ = diff_texts(from, to, options_);
        valid_ = true;
    }
    return cached_;
}

int TextDiffer::map_position(const QString& from, const QString& to, int pos) {
    try {
        const CacheHit hit = lookup(from, to);
        if (hit == CacheHit::Backward) {
            return cached_.map_position_back(pos);
        }
        return script(from, to).map_position(pos);
    } catch (const std::bad_alloc&) {
        clear();
        return -1;
    }
}

} // namespace qv
