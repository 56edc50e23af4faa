// Clean-ups of an edit script: the merge that normalises it, the semantic
// clean-up that makes it follow words and lines, and the surrogate fix-up.
// All of them move boundaries by changing operation lengths; texts are read
// through running positions.

#include "text/diff_core.h"

#include <QChar>
#include <QStringView>

#include <algorithm>
#include <cstring>

namespace qv::diff_detail {

namespace {

bool same(const char16_t* x, const char16_t* y, int len) {
    return len <= 0 || std::memcmp(x, y, size_t(len) * sizeof(char16_t)) == 0;
}

void advance(const Op& op, int& p1, int& p2) {
    if (op.kind != INS) {
        p1 += op.len;
    }
    if (op.kind != DEL) {
        p2 += op.len;
    }
}

// Removes empty operations and joins neighbours of the same kind.
void compact(Ops& ops) {
    Ops out;
    out.reserve(ops.size());
    for (const Op& op : ops) {
        push_op(out, op.kind, op.len, op.undiffed);
    }
    ops.swap(out);
}

// Largest k such that the last k units of x equal the first k units of y.
int common_overlap(const char16_t* x, int nx, const char16_t* y, int ny) {
    if (nx == 0 || ny == 0) {
        return 0;
    }
    if (nx > ny) {
        x += nx - ny;
        nx = ny;
    }
    const int len = std::min(nx, ny);
    if (same(x, y, len)) {
        return len;
    }
    // Grow a candidate suffix of x; each search skips to where it could next fit in y.
    int best = 0;
    int length = 1;
    while (length <= len) {
        const qsizetype found = QStringView(y, len).indexOf(QStringView(x + len - length, length));
        if (found < 0) {
            return best;
        }
        length += int(found);
        if (found == 0 || same(x + len - length, y, length)) {
            best = length;
            ++length;
        }
    }
    return best;
}

bool is_break(char16_t c) {
    return c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029;
}
bool is_newline(char16_t c) {
    return c == u'\n' || c == 0x2028 || c == 0x2029;
}

// Does t[begin, end) end with a blank line (line end, optional CR, line end)?
bool ends_with_blank_line(const char16_t* t, int begin, int end) {
    if (end - begin < 2 || !is_newline(t[end - 1])) {
        return false;
    }
    if (is_newline(t[end - 2])) {
        return true;
    }
    return end - begin >= 3 && t[end - 2] == u'\r' && is_newline(t[end - 3]);
}

// Does t[begin, end) start with a blank line (CR? line end CR? line end)?
bool starts_with_blank_line(const char16_t* t, int begin, int end) {
    int i = begin;
    for (int line = 0; line < 2; ++line) {
        if (i < end && t[i] == u'\r') {
            ++i;
        }
        if (i >= end || !is_newline(t[i])) {
            return false;
        }
        ++i;
    }
    return true;
}

// How well the boundary between t[one_begin, at) and t[at, two_end) suits an
// edit: 6 at an end of the text, 5 at a blank line, 4 at a line break, 3 after
// a sentence, 2 at white space, 1 at other punctuation, 0 inside a word.
int boundary_score(const char16_t* t, int one_begin, int at, int two_end) {
    if (at == one_begin || at == two_end) {
        return 6;
    }
    const QChar c1(t[at - 1]);
    const QChar c2(t[at]);
    const bool non_alnum1 = !c1.isLetterOrNumber();
    const bool non_alnum2 = !c2.isLetterOrNumber();
    const bool space1 = non_alnum1 && c1.isSpace();
    const bool space2 = non_alnum2 && c2.isSpace();
    const bool break1 = space1 && is_break(c1.unicode());
    const bool break2 = space2 && is_break(c2.unicode());
    if ((break1 && ends_with_blank_line(t, one_begin, at)) ||
        (break2 && starts_with_blank_line(t, at, two_end))) {
        return 5;
    }
    if (break1 || break2) {
        return 4;
    }
    if (non_alnum1 && !space1 && space2) {
        return 3;
    }
    if (space1 || space2) {
        return 2;
    }
    if (non_alnum1 || non_alnum2) {
        return 1;
    }
    return 0;
}

// True when units `before` and `after` (each inside the text of length n) are
// the two halves of one character.
bool splits_pair(const char16_t* t, int n, int before, int after) {
    return before >= 0 && after < n && is_high_surrogate(t[before]) && is_low_surrogate(t[after]);
}

} // namespace

void cleanup_merge(const Texts& t, Ops& ops) {
    for (;;) {
        Ops out;
        out.reserve(ops.size() + 2);
        int p1 = 0;
        int p2 = 0;
        // The pending run of edits since the last equality.
        int g1 = 0;
        int g2 = 0;
        int gd = 0;
        int gi = 0;
        bool gu = false;
        // Common suffix of the last run, owed to the next equality.
        int carry = 0;
        auto flush = [&]() {
            if (gd > 0 && gi > 0) {
                const int pre = common_prefix(t.a + g1, gd, t.b + g2, gi);
                push_op(out, EQ, pre);
                g1 += pre;
                g2 += pre;
                gd -= pre;
                gi -= pre;
                const int suf = common_suffix(t.a + g1, gd, t.b + g2, gi);
                gd -= suf;
                gi -= suf;
                carry = suf;
            }
            push_op(out, DEL, gd, gu);
            push_op(out, INS, gi, gu);
            gd = 0;
            gi = 0;
            gu = false;
        };
        for (const Op& op : ops) {
            if (op.len <= 0) {
                continue;
            }
            if (op.kind == EQ) {
                flush();
                push_op(out, EQ, carry + op.len);
                carry = 0;
                advance(op, p1, p2);
                continue;
            }
            if (gd == 0 && gi == 0) {
                g1 = p1;
                g2 = p2;
            }
            gu = gu || op.undiffed;
            if (op.kind != INS) {
                gd += op.len;
                p1 += op.len;
            }
            if (op.kind != DEL) {
                gi += op.len;
                p2 += op.len;
            }
        }
        flush();
        push_op(out, EQ, carry);

        // Single edits between equalities that can slide over one of them:
        // A<ins>BA</ins>C becomes <ins>AB</ins>AC.
        bool changes = false;
        p1 = 0;
        p2 = 0;
        for (size_t i = 1; i + 1 < out.size(); ++i) {
            Op& prev = out[i - 1];
            Op& cur = out[i];
            Op& next = out[i + 1];
            if (prev.kind == EQ && next.kind == EQ && prev.len > 0 && next.len > 0 &&
                (cur.kind == DEL || cur.kind == INS)) {
                const char16_t* text = cur.kind == DEL ? t.a : t.b;
                const int s = cur.kind == DEL ? p1 : p2; // where prev starts in that text
                const int e1 = prev.len;
                const int len = cur.len;
                const int e2 = next.len;
                if (len >= e1 && same(text + s + len, text + s, e1)) {
                    next.len += e1;
                    prev.len = 0;
                    changes = true;
                } else if (len >= e2 && same(text + s + e1, text + s + e1 + len, e2)) {
                    prev.len += e2;
                    next.len = 0;
                    changes = true;
                }
            }
            advance(out[i - 1], p1, p2);
        }
        ops.swap(out);
        if (!changes) {
            return;
        }
    }
}

void cleanup_semantic_lossless(const Texts& t, Ops& ops) {
    int p1 = 0;
    int p2 = 0;
    bool changes = false;
    for (size_t i = 1; i + 1 < ops.size(); ++i) {
        Op& prev = ops[i - 1];
        Op& cur = ops[i];
        Op& next = ops[i + 1];
        if (prev.kind == EQ && next.kind == EQ && prev.len > 0 && next.len > 0 &&
            (cur.kind == DEL || cur.kind == INS)) {
            // In the edit's own text, prev, the edit and next are contiguous; the
            // edit is a window of fixed length that may slide as long as what it
            // passes over is the same on both of its sides.
            const char16_t* text = cur.kind == DEL ? t.a : t.b;
            const int text_len = cur.kind == DEL ? t.n : t.m;
            const int begin = cur.kind == DEL ? p1 : p2;
            const int len = cur.len;
            const int end = begin + prev.len + len + next.len;
            int w = begin + prev.len;
            const int original = w;
            w -= common_suffix(text + begin, prev.len, text + w, len);
            auto score = [&](int at) {
                // Never between the halves of a character, in either text.
                if (splits_pair(text, text_len, at - 1, at) ||
                    splits_pair(text, text_len, at + len - 1, at + len) ||
                    (at > begin && at + len < end &&
                     splits_pair(text, text_len, at - 1, at + len))) {
                    return -1;
                }
                return boundary_score(text, begin, at, at + len) +
                       boundary_score(text, at, at + len, end);
            };
            int best_w = w;
            int best = score(w);
            while (w + len < end && text[w] == text[w + len]) {
                ++w;
                const int s = score(w);
                if (s >= best) {
                    best = s;
                    best_w = w;
                }
            }
            if (best_w != original) {
                prev.len = best_w - begin;
                next.len = end - best_w - len;
                changes = true;
            }
        }
        advance(ops[i - 1], p1, p2);
    }
    if (changes) {
        compact(ops);
    }
}

void cleanup_semantic(const Texts& t, Ops& ops) {
    // Give up equalities that are no longer than the edits on both of their sides;
    // after each, look again from the equality before the previous one.
    bool changes = false;
    std::vector<size_t> equalities;
    int last_equality = 0;
    long long ins1 = 0;
    long long del1 = 0;
    long long ins2 = 0;
    long long del2 = 0;
    for (long long i = 0; i < (long long)ops.size(); ++i) {
        Op& op = ops[size_t(i)];
        if (op.kind == EQ) {
            equalities.push_back(size_t(i));
            ins1 = ins2;
            del1 = del2;
            ins2 = 0;
            del2 = 0;
            last_equality = op.len;
            continue;
        }
        if (op.kind != DEL) {
            ins2 += op.len;
        }
        if (op.kind != INS) {
            del2 += op.len;
        }
        if (last_equality > 0 && last_equality <= std::max(ins1, del1) &&
            last_equality <= std::max(ins2, del2)) {
            ops[equalities.back()].kind = REPL;
            equalities.pop_back();
            if (!equalities.empty()) {
                equalities.pop_back();
            }
            i = equalities.empty() ? -1 : (long long)equalities.back();
            ins1 = del1 = ins2 = del2 = 0;
            last_equality = 0;
            changes = true;
        }
    }
    if (changes) {
        cleanup_merge(t, ops);
    }
    cleanup_semantic_lossless(t, ops);

    // A deletion and an insertion that overlap by at least half of either become
    // deletion, equality, insertion: <del>abcxxx</del><ins>xxxdef</ins> becomes
    // <del>abc</del>xxx<ins>def</ins> (and the mirror case).
    Ops out;
    out.reserve(ops.size() + 8);
    int p1 = 0;
    int p2 = 0;
    for (size_t i = 0; i < ops.size(); ++i) {
        const Op& op = ops[i];
        if (op.kind == DEL && i + 1 < ops.size() && ops[i + 1].kind == INS && !op.undiffed &&
            !ops[i + 1].undiffed) {
            const int d = op.len;
            const int n = ops[i + 1].len;
            const char16_t* del = t.a + p1;
            const char16_t* ins = t.b + p2;
            const int o1 = common_overlap(del, d, ins, n);
            const int o2 = common_overlap(ins, n, del, d);
            if (o1 >= o2 && (o1 * 2 >= d || o1 * 2 >= n)) {
                push_op(out, DEL, d - o1);
                push_op(out, EQ, o1);
                push_op(out, INS, n - o1);
            } else if (o2 > o1 && (o2 * 2 >= d || o2 * 2 >= n)) {
                push_op(out, INS, n - o2);
                push_op(out, EQ, o2);
                push_op(out, DEL, d - o2);
            } else {
                push_op(out, DEL, d);
                push_op(out, INS, n);
            }
            p1 += d;
            p2 += n;
            ++i;
            continue;
        }
        push_op(out, op.kind, op.len, op.undiffed);
        advance(op, p1, p2);
    }
    ops.swap(out);
}

void fix_surrogate_boundaries(const Texts& t, Ops& ops) {
    Ops out;
    out.reserve(ops.size());
    int p1 = 0;
    // Edits since the last equality, kept as one deletion and one insertion.
    int gd = 0;
    int gi = 0;
    bool gu = false;
    auto flush = [&]() {
        push_op(out, DEL, gd, gu);
        push_op(out, INS, gi, gu);
        gd = 0;
        gi = 0;
        gu = false;
    };
    for (size_t i = 0; i < ops.size(); ++i) {
        const Op& op = ops[i];
        if (op.len <= 0) {
            continue;
        }
        if (op.kind != EQ) {
            gu = gu || op.undiffed;
            if (op.kind == DEL) {
                gd += op.len;
                p1 += op.len;
            } else {
                gi += op.len;
            }
            continue;
        }
        // The equality's text is the same in both texts; read it from the first.
        int start = p1;
        int end = p1 + op.len;
        p1 = end;
        if ((gd > 0 || gi > 0) && is_low_surrogate(t.a[start])) {
            // The edits before end inside a pair: take its second half into them.
            ++start;
            ++gd;
            ++gi;
        }
        int carry = 0;
        if (end > start && i + 1 < ops.size() && ops[i + 1].kind != EQ &&
            is_high_surrogate(t.a[end - 1])) {
            // The edits after start inside a pair: give them its first half.
            --end;
            carry = 1;
        }
        if (end > start) {
            flush();
            push_op(out, EQ, end - start);
        }
        gd += carry;
        gi += carry;
    }
    flush();
    ops.swap(out);
}

} // namespace qv::diff_detail
