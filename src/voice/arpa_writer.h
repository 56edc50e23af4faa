#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace qv {

// An n-gram language model of a few sentences in ARPA text, with absolute
// discounting and back-off (Ney's), for a recogniser that should expect the
// script's own word sequences.
//
// Contract: every sentence is wrapped in <s> ... </s>; each history's
// probabilities over the vocabulary (all words and </s>) sum to one through
// the back-off weights; <s> is never predicted (log probability -99); empty
// sentences are ignored. `order` is 1, 2 or 3.
struct ArpaOptions {
    int order = 3;
    double discount = 0.5; // subtracted from every seen n-gram count, 0 < d < 1
};

QString write_arpa(const std::vector<QStringList>& sentences, const ArpaOptions& options = {});

} // namespace qv
