// The diff itself: common prefix and suffix trimming, containment and
// half-match shortcuts, the line-mode speed-up and Myers' O(ND) bisection
// (meeting in the middle snake), all under one time and size budget.

#include "text/diff_core.h"

#include "app/clock.h"

#include <QHashFunctions>
#include <QStringView>
#include <QtGlobal>

#include <algorithm>
#include <cstring>
#include <functional>
#include <type_traits>
#include <unordered_map>

namespace qv::diff_detail {

Budget::Budget(double timeout_seconds, long long max_length)
    : has_deadline_(timeout_seconds > 0), max_length_(max_length) {
    if (has_deadline_) {
        deadline_ = qv::monotonic() + timeout_seconds;
    }
}

bool Budget::expired() {
    if (!has_deadline_) {
        return false;
    }
    if (!expired_ && qv::monotonic() > deadline_) {
        expired_ = true;
    }
    return expired_;
}

namespace {

// Blocks of this many elements are compared with memcmp before the exact
// mismatch is looked for; near-equal texts are mostly one long common prefix.
constexpr int COMPARE_BLOCK = 64;

template <typename T> int prefix_len(const T* a, int n, const T* b, int m) {
    const int k = std::min(n, m);
    int i = 0;
    while (i + COMPARE_BLOCK <= k && std::memcmp(a + i, b + i, COMPARE_BLOCK * sizeof(T)) == 0) {
        i += COMPARE_BLOCK;
    }
    while (i < k && a[i] == b[i]) {
        ++i;
    }
    return i;
}

template <typename T> int suffix_len(const T* a, int n, const T* b, int m) {
    const int k = std::min(n, m);
    int i = 0;
    while (i + COMPARE_BLOCK <= k &&
           std::memcmp(a + n - i - COMPARE_BLOCK, b + m - i - COMPARE_BLOCK,
                       COMPARE_BLOCK * sizeof(T)) == 0) {
        i += COMPARE_BLOCK;
    }
    while (i < k && a[n - 1 - i] == b[m - 1 - i]) {
        ++i;
    }
    return i;
}

// First occurrence of needle in hay at or after `from`, or -1.
int find(const char16_t* hay, int hay_len, const char16_t* needle, int needle_len, int from) {
    if (from > hay_len - needle_len) {
        return -1;
    }
    const qsizetype at = QStringView(hay, hay_len).indexOf(QStringView(needle, needle_len), from);
    return int(at);
}

int find(const int* hay, int hay_len, const int* needle, int needle_len, int from) {
    if (from > hay_len - needle_len) {
        return -1;
    }
    const int* end = hay + hay_len;
    const int* it = needle_len > 8 ? std::search(hay + from, end,
                                                 std::boyer_moore_horspool_searcher<const int*>(
                                                     needle, needle + needle_len))
                                   : std::search(hay + from, end, needle, needle + needle_len);
    return it == end ? -1 : int(it - hay);
}

// Furthest reaching x per diagonal k of one search direction. Grows with the
// edit distance reached, not with the text length, so a search cut short by
// the deadline never allocates for the whole text.
class Frontier {
public:
    Frontier() : v_(5, -1), off_(2) {}
    int get(int k) const {
        const long i = long(k) + off_;
        return (i < 0 || i >= long(v_.size())) ? -1 : v_[size_t(i)];
    }
    void set(int k, int x) { v_[size_t(k + off_)] = x; }
    // Makes diagonals -(d + 1) .. d + 1 addressable.
    void reserve(int d) {
        if (d + 1 <= off_) {
            return;
        }
        const int new_off = std::max(2 * off_, d + 1);
        std::vector<int> grown(size_t(2 * new_off + 1), -1);
        std::copy(v_.begin(), v_.end(), grown.begin() + (new_off - off_));
        v_.swap(grown);
        off_ = new_off;
    }

private:
    std::vector<int> v_;
    int off_;
};

// Anchors: pieces of this many units of the first text, taken at this step,
// that occur exactly once in the second text. Only middles of at least
// ANCHOR_MIN_LENGTH units on both sides are split at anchors.
constexpr int ANCHOR_LEN = 32;
constexpr int ANCHOR_MIN_LENGTH = 2048;
constexpr quint64 HASH_BASE = 1000003;

quint64 hash_units(const char16_t* t, int len) {
    quint64 h = 0;
    for (int i = 0; i < len; ++i) {
        h = h * HASH_BASE + t[i];
    }
    return h;
}

struct HalfMatch {
    int a_start;
    int b_start;
    int len;
};

// The diff over sequences of T: UTF-16 units, or line numbers in line mode.
template <typename T> class Engine {
public:
    explicit Engine(Budget& budget) : budget_(budget) {}

    void main(const T* a, int n, const T* b, int m, bool line_mode, Ops& out) {
        int p = prefix_len(a, n, b, m);
        if (p == n && n == m) {
            push_op(out, EQ, n);
            return;
        }
        if constexpr (std::is_same_v<T, char16_t>) {
            if (p > 0 && is_high_surrogate(a[p - 1])) {
                --p;
            }
        }
        a += p;
        b += p;
        n -= p;
        m -= p;
        int s = suffix_len(a, n, b, m);
        if constexpr (std::is_same_v<T, char16_t>) {
            if (s > 0 && is_low_surrogate(a[n - s])) {
                --s;
            }
        }
        push_op(out, EQ, p);
        compute(a, n - s, b, m - s, line_mode, out);
        push_op(out, EQ, s);
    }

private:
    void give_up(int n, int m, Ops& out) {
        budget_.gave_up = true;
        push_op(out, DEL, n, true);
        push_op(out, INS, m, true);
    }

    // Diffs two sequences that share no prefix and no suffix.
    void compute(const T* a, int n, const T* b, int m, bool line_mode, Ops& out) {
        if (n == 0) {
            push_op(out, INS, m);
            return;
        }
        if (m == 0) {
            push_op(out, DEL, n);
            return;
        }
        if (budget_.too_large((long long)n + m) || budget_.expired()) {
            give_up(n, m, out);
            return;
        }
        const bool a_longer = n > m;
        const T* lt = a_longer ? a : b;
        const int ln = a_longer ? n : m;
        const T* st = a_longer ? b : a;
        const int sn = a_longer ? m : n;
        const int at = find(lt, ln, st, sn, 0);
        if (at != -1) {
            // The shorter text lies inside the longer one.
            const signed char kind = a_longer ? DEL : INS;
            push_op(out, kind, at);
            push_op(out, EQ, sn);
            push_op(out, kind, ln - at - sn);
            return;
        }
        if (sn == 1) {
            // A single element that is not in the other text: nothing is common.
            push_op(out, DEL, n);
            push_op(out, INS, m);
            return;
        }
        HalfMatch hm{};
        if (budget_.has_deadline() && half_match(a, n, b, m, hm)) {
            main(a, hm.a_start, b, hm.b_start, line_mode, out);
            push_op(out, EQ, hm.len);
            const int a_rest = hm.a_start + hm.len;
            const int b_rest = hm.b_start + hm.len;
            main(a + a_rest, n - a_rest, b + b_rest, m - b_rest, line_mode, out);
            return;
        }
        if constexpr (std::is_same_v<T, char16_t>) {
            if (line_mode && n > 100 && m > 100) {
                diff_lines(a, n, b, m, out);
                return;
            }
            if (budget_.has_deadline() && n >= ANCHOR_MIN_LENGTH && m >= ANCHOR_MIN_LENGTH &&
                split_at_anchors(a, n, b, m, out)) {
                return;
            }
        }
        bisect(a, n, b, m, out);
    }

    // Looks for a common substring at least half as long as the longer text.
    // Such a split is fast but may miss a shorter script, so it is only used
    // when the diff runs under a deadline anyway.
    bool half_match(const T* a, int n, const T* b, int m, HalfMatch& result) {
        const bool a_longer = n > m;
        const T* lt = a_longer ? a : b;
        const int ln = a_longer ? n : m;
        const T* st = a_longer ? b : a;
        const int sn = a_longer ? m : n;
        if (ln < 4 || sn * 2 < ln) {
            return false;
        }
        HalfMatch hm1{}, hm2{};
        const bool ok1 = half_match_at(lt, ln, st, sn, (ln + 3) / 4, hm1);
        const bool ok2 = half_match_at(lt, ln, st, sn, (ln + 1) / 2, hm2);
        if (!ok1 && !ok2) {
            return false;
        }
        const HalfMatch& hm = !ok2 ? hm1 : !ok1 ? hm2 : (hm1.len > hm2.len ? hm1 : hm2);
        // hm counts a_start in the longer text and b_start in the shorter one.
        result = a_longer ? hm : HalfMatch{hm.b_start, hm.a_start, hm.len};
        return true;
    }

    // Seeds a quarter of the longer text at i and extends every occurrence of it
    // in the shorter text both ways.
    bool half_match_at(const T* lt, int ln, const T* st, int sn, int i, HalfMatch& result) {
        const T* seed = lt + i;
        const int seed_len = ln / 4;
        int best_len = 0;
        int best_l = 0;
        int best_s = 0;
        int j = find(st, sn, seed, seed_len, 0);
        while (j != -1) {
            const int pre = prefix_len(lt + i, ln - i, st + j, sn - j);
            const int suf = suffix_len(lt, i, st, j);
            if (best_len < pre + suf) {
                best_len = pre + suf;
                best_l = i - suf;
                best_s = j - suf;
            }
            if (budget_.expired()) {
                break;
            }
            j = find(st, sn, seed, seed_len, j + 1);
        }
        if (best_len * 2 < ln) {
            return false;
        }
        result = HalfMatch{best_l, best_s, best_len};
        return true;
    }

    // Myers' bisection: runs the forward and the reverse search until they
    // overlap, then diffs the two halves around that point separately.
    void bisect(const T* a, int n, const T* b, int m, Ops& out) {
        const int max_d = int((static_cast<long long>(n) + m + 1) / 2);
        Frontier v1;
        Frontier v2;
        v1.set(1, 0);
        v2.set(1, 0);
        const int delta = n - m;
        // With an odd delta the forward path meets the reverse one, else the reverse.
        const bool front = (delta & 1) != 0;
        int k1start = 0;
        int k1end = 0;
        int k2start = 0;
        int k2end = 0;
        for (int d = 0; d < max_d; ++d) {
            if ((d & 7) == 0 && budget_.expired()) {
                break;
            }
            v1.reserve(d);
            v2.reserve(d);
            for (int k1 = -d + k1start; k1 <= d - k1end; k1 += 2) {
                int x1;
                if (k1 == -d || (k1 != d && v1.get(k1 - 1) < v1.get(k1 + 1))) {
                    x1 = v1.get(k1 + 1);
                } else {
                    x1 = v1.get(k1 - 1) + 1;
                }
                int y1 = x1 - k1;
                while (x1 < n && y1 < m && a[x1] == b[y1]) {
                    ++x1;
                    ++y1;
                }
                v1.set(k1, x1);
                if (x1 > n) {
                    k1end += 2; // ran off the right of the graph
                } else if (y1 > m) {
                    k1start += 2; // ran off the bottom of the graph
                } else if (front) {
                    const int x2_rev = v2.get(delta - k1);
                    if (x2_rev != -1 && x1 >= n - x2_rev) {
                        split(a, n, b, m, x1, y1, out);
                        return;
                    }
                }
            }
            for (int k2 = -d + k2start; k2 <= d - k2end; k2 += 2) {
                int x2;
                if (k2 == -d || (k2 != d && v2.get(k2 - 1) < v2.get(k2 + 1))) {
                    x2 = v2.get(k2 + 1);
                } else {
                    x2 = v2.get(k2 - 1) + 1;
                }
                int y2 = x2 - k2;
                while (x2 < n && y2 < m && a[n - x2 - 1] == b[m - y2 - 1]) {
                    ++x2;
                    ++y2;
                }
                v2.set(k2, x2);
                if (x2 > n) {
                    k2end += 2;
                } else if (y2 > m) {
                    k2start += 2;
                } else if (!front) {
                    const int k1 = delta - k2;
                    const int x1 = v1.get(k1);
                    if (x1 != -1 && x1 >= n - x2) {
                        split(a, n, b, m, x1, x1 - k1, out);
                        return;
                    }
                }
            }
        }
        // Out of time (or, with nothing in common, no path shorter than this).
        if (budget_.expired()) {
            give_up(n, m, out);
        } else {
            push_op(out, DEL, n);
            push_op(out, INS, m);
        }
    }

    void split(const T* a, int n, const T* b, int m, int x, int y, Ops& out) {
        main(a, x, b, y, false, out);
        main(a + x, n - x, b + y, m - y, false, out);
    }

    void diff_lines(const char16_t* a, int n, const char16_t* b, int m, Ops& out);
    bool split_at_anchors(const char16_t* a, int n, const char16_t* b, int m, Ops& out);

    Budget& budget_;
};

bool is_line_end(char16_t c) {
    return c == u'\n' || c == 0x2029 || c == 0x2028;
}

struct ViewHash {
    size_t operator()(QStringView v) const noexcept { return qHash(v); }
};
using LineTable = std::unordered_map<QStringView, int, ViewHash>;

// Numbers the lines of a text (each with its line end); equal lines get equal
// numbers across both texts. starts receives each line's offset plus the end.
void number_lines(const char16_t* t, int n, LineTable& table, std::vector<int>& ids,
                  std::vector<int>& starts) {
    int line_start = 0;
    while (line_start < n) {
        int end = line_start;
        while (end < n && !is_line_end(t[end])) {
            ++end;
        }
        if (end < n) {
            ++end; // keep the line end with its line
        }
        const QStringView line(t + line_start, end - line_start);
        const auto inserted = table.emplace(line, int(table.size()));
        ids.push_back(inserted.first->second);
        starts.push_back(line_start);
        line_start = end;
    }
    starts.push_back(n);
}

// Line mode: diff the texts as sequences of lines, clean that up, then diff
// each replaced run of lines character by character.
template <>
void Engine<char16_t>::diff_lines(const char16_t* a, int n, const char16_t* b, int m, Ops& out) {
    LineTable table;
    std::vector<int> ids_a, ids_b, starts_a, starts_b;
    table.reserve(size_t(n + m) / 40 + 16);
    number_lines(a, n, table, ids_a, starts_a);
    const int lines_only_a = int(table.size());
    number_lines(b, m, table, ids_b, starts_b);
    const bool any_common =
        std::any_of(ids_b.begin(), ids_b.end(), [&](int id) { return id < lines_only_a; });

    Ops line_ops;
    if (any_common) {
        Engine<int> lines(budget_);
        lines.main(ids_a.data(), int(ids_a.size()), ids_b.data(), int(ids_b.size()), false,
                   line_ops);
    } else {
        // Not one line in common: the line diff is known without searching.
        push_op(line_ops, DEL, int(ids_a.size()));
        push_op(line_ops, INS, int(ids_b.size()));
    }
    table.clear();

    Ops ops;
    ops.reserve(line_ops.size());
    int la = 0;
    int lb = 0;
    for (const Op& op : line_ops) {
        if (op.kind == EQ) {
            push_op(ops, EQ, starts_a[size_t(la + op.len)] - starts_a[size_t(la)]);
            la += op.len;
            lb += op.len;
        } else if (op.kind == DEL) {
            push_op(ops, DEL, starts_a[size_t(la + op.len)] - starts_a[size_t(la)], op.undiffed);
            la += op.len;
        } else {
            push_op(ops, INS, starts_b[size_t(lb + op.len)] - starts_b[size_t(lb)], op.undiffed);
            lb += op.len;
        }
    }
    const Texts t{a, n, b, m};
    cleanup_merge(t, ops);
    // Drops chance matches such as blank lines between replaced paragraphs.
    cleanup_semantic(t, ops);

    int p1 = 0;
    int p2 = 0;
    int g1 = 0;
    int g2 = 0;
    int gd = 0;
    int gi = 0;
    bool gu = false;
    auto flush = [&]() {
        if (gd > 0 && gi > 0) {
            main(a + g1, gd, b + g2, gi, false, out);
        } else {
            push_op(out, DEL, gd, gu);
            push_op(out, INS, gi, gu);
        }
        gd = 0;
        gi = 0;
        gu = false;
    };
    for (const Op& op : ops) {
        if (op.kind == EQ) {
            flush();
            push_op(out, EQ, op.len);
            p1 += op.len;
            p2 += op.len;
            continue;
        }
        if (gd == 0 && gi == 0) {
            g1 = p1;
            g2 = p2;
        }
        gu = gu || op.undiffed;
        if (op.kind == DEL) {
            gd += op.len;
            p1 += op.len;
        } else {
            gi += op.len;
            p2 += op.len;
        }
    }
    flush();
}

// Splits texts with many scattered edits at anchors (pieces of the first text
// found exactly once in the second, in the same order) and diffs the stretches
// between them separately. Bisecting 100k characters with thousands of edits
// costs O(N * D); the stretches cost a small fraction of that. Like the
// half-match, it may miss a shorter script, so it runs only under a deadline.
template <>
bool Engine<char16_t>::split_at_anchors(const char16_t* a, int n, const char16_t* b, int m,
                                        Ops& out) {
    const int samples = n / ANCHOR_LEN;
    std::unordered_map<quint64, int> sample_of_hash;
    sample_of_hash.reserve(size_t(samples) * 2);
    // 2^16-bit filter of sample hashes: most windows of b are rejected without a lookup.
    std::vector<quint64> filter(1024, 0);
    for (int s = 0; s < samples; ++s) {
        const quint64 h = hash_units(a + s * ANCHOR_LEN, ANCHOR_LEN);
        const auto inserted = sample_of_hash.emplace(h, s);
        if (!inserted.second) {
            inserted.first->second = -1; // occurs twice in the first text
        }
        filter[(h >> 6) & 1023] |= quint64(1) << (h & 63);
    }
    // Where each sample occurs in b: -1 nowhere, -2 more than once.
    std::vector<int> b_pos(size_t(samples), -1);
    quint64 top = 1;
    for (int i = 1; i < ANCHOR_LEN; ++i) {
        top *= HASH_BASE;
    }
    quint64 h = hash_units(b, std::min(m, ANCHOR_LEN));
    for (int j = 0; j + ANCHOR_LEN <= m; ++j) {
        if (j > 0) {
            h = (h - b[j - 1] * top) * HASH_BASE + b[j + ANCHOR_LEN - 1];
        }
        if ((filter[(h >> 6) & 1023] & (quint64(1) << (h & 63))) == 0) {
            continue;
        }
        const auto it = sample_of_hash.find(h);
        if (it == sample_of_hash.end() || it->second < 0) {
            continue;
        }
        const int s = it->second;
        if (std::memcmp(a + s * ANCHOR_LEN, b + j, ANCHOR_LEN * sizeof(char16_t)) != 0) {
            continue;
        }
        b_pos[size_t(s)] = b_pos[size_t(s)] == -1 ? j : -2;
    }
    // Longest chain of anchors increasing in both texts (patience sorting).
    std::vector<int> tails; // sample ending the best chain of each length
    std::vector<int> previous(size_t(samples), -1);
    for (int s = 0; s < samples; ++s) {
        const int j = b_pos[size_t(s)];
        if (j < 0) {
            continue;
        }
        const auto at = std::lower_bound(tails.begin(), tails.end(), j, [&](int t, int value) {
            return b_pos[size_t(t)] < value;
        });
        previous[size_t(s)] = at == tails.begin() ? -1 : *(at - 1);
        if (at == tails.end()) {
            tails.push_back(s);
        } else {
            *at = s;
        }
    }
    if (tails.empty()) {
        return false;
    }
    std::vector<int> chain;
    for (int s = tails.back(); s != -1; s = previous[size_t(s)]) {
        chain.push_back(s);
    }
    std::reverse(chain.begin(), chain.end());
    int done_a = 0;
    int done_b = 0;
    for (int s : chain) {
        const int pa = s * ANCHOR_LEN;
        const int pb = b_pos[size_t(s)];
        if (pb < done_b) {
            continue; // overlaps the previous anchor in b
        }
        main(a + done_a, pa - done_a, b + done_b, pb - done_b, false, out);
        push_op(out, EQ, ANCHOR_LEN);
        done_a = pa + ANCHOR_LEN;
        done_b = pb + ANCHOR_LEN;
    }
    main(a + done_a, n - done_a, b + done_b, m - done_b, false, out);
    return true;
}

} // namespace

int common_prefix(const char16_t* a, int n, const char16_t* b, int m) {
    return prefix_len(a, n, b, m);
}

int common_suffix(const char16_t* a, int n, const char16_t* b, int m) {
    return suffix_len(a, n, b, m);
}

void diff_main(const Texts& t, bool line_mode, Budget& budget, Ops& out) {
    Engine<char16_t> engine(budget);
    engine.main(t.a, t.n, t.b, t.m, line_mode, out);
}

} // namespace qv::diff_detail
