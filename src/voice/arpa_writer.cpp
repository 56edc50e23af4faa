#include "voice/arpa_writer.h"

#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <map>

namespace qv {

namespace {

using Gram = std::vector<QString>;

// Counts of the n-grams of one order, with the totals and distinct
// followers of each history.
struct OrderCounts {
    std::map<Gram, double> grams;
    std::map<Gram, double> history_total;
    std::map<Gram, int> history_types;
};

QString log10_text(double p) {
    if (p <= 0.0) {
        return QStringLiteral("-99");
    }
    return QString::number(std::log10(p), 'f', 6);
}

} // namespace

QString write_arpa(const std::vector<QStringList>& sentences, const ArpaOptions& options) {
    const int order = std::clamp(options.order, 1, 3);
    const double d = std::clamp(options.discount, 0.01, 0.99);
    const QString bos = QStringLiteral("<s>");
    const QString eos = QStringLiteral("</s>");

    std::vector<OrderCounts> counts(order + 1);
    for (const QStringList& sentence : sentences) {
        if (sentence.isEmpty()) {
            continue;
        }
        Gram tokens{bos};
        for (const QString& w : sentence) {
            tokens.push_back(w);
        }
        tokens.push_back(eos);
        for (int n = 1; n <= order; ++n) {
            for (size_t i = 0; i + n <= tokens.size(); ++i) {
                Gram gram(tokens.begin() + i, tokens.begin() + i + n);
                // <s> is only ever a history, never a predicted word.
                if (gram.back() == bos) {
                    continue;
                }
                Gram history(gram.begin(), gram.end() - 1);
                if (counts[n].grams[gram]++ == 0) {
                    ++counts[n].history_types[history];
                }
                counts[n].history_total[history] += 1;
            }
        }
    }

    // Probabilities per order, computed from the lower order's.
    std::vector<std::map<Gram, double>> prob(order + 1);
    std::vector<std::map<Gram, double>> backoff(order + 1);
    const double unigram_total = counts[1].history_total[Gram{}];
    for (const auto& [gram, c] : counts[1].grams) {
        prob[1][gram] = c / unigram_total;
    }
    // The probability of `word` after `history` through the back-off chain.
    auto backed_off = [&](Gram history, const QString& word) {
        double weight = 1.0;
        while (true) {
            Gram gram = history;
            gram.push_back(word);
            const int n = int(gram.size());
            auto found = prob[n].find(gram);
            if (found != prob[n].end()) {
                return weight * found->second;
            }
            if (history.empty()) {
                return 0.0;
            }
            auto bow = backoff[n - 1].find(history);
            if (bow != backoff[n - 1].end()) {
                weight *= bow->second;
            }
            history.erase(history.begin());
        }
    };
    for (int n = 2; n <= order; ++n) {
        for (const auto& [gram, c] : counts[n].grams) {
            const Gram history(gram.begin(), gram.end() - 1);
            prob[n][gram] = (c - d) / counts[n].history_total[history];
        }
        // Each history's left-over mass, spread by the lower order over the
        // words it did not see follow.
        for (const auto& [history, total] : counts[n].history_total) {
            const double left = d * counts[n].history_types[history] / total;
            double seen_lower = 0.0;
            const Gram shorter(history.begin() + 1, history.end());
            for (auto it = prob[n].lower_bound(history); it != prob[n].end(); ++it) {
                if (!std::equal(history.begin(), history.end(), it->first.begin())) {
                    break;
                }
                seen_lower += backed_off(shorter, it->first.back());
            }
            const double rest = 1.0 - seen_lower;
            if (rest > 1e-9) {
                backoff[n - 1][history] = left / rest;
                continue;
            }
            // A history followed by every word of the vocabulary has nothing
            // to back off to: its n-grams keep their undiscounted share.
            for (auto it = prob[n].lower_bound(history); it != prob[n].end(); ++it) {
                if (!std::equal(history.begin(), history.end(), it->first.begin())) {
                    break;
                }
                it->second = counts[n].grams[it->first] / total;
            }
            backoff[n - 1][history] = 1.0;
        }
    }

    QString out;
    QTextStream s(&out);
    s << "\\data\\\n";
    // <s> is listed among the unigrams so it may start a history.
    s << "ngram 1=" << counts[1].grams.size() + 1 << "\n";
    for (int n = 2; n <= order; ++n) {
        s << "ngram " << n << "=" << counts[n].grams.size() << "\n";
    }
    for (int n = 1; n <= order; ++n) {
        s << "\n\\" << n << "-grams:\n";
        std::map<Gram, double> lines = prob[n];
        if (n == 1) {
            lines[Gram{bos}] = 0.0;
        }
        for (const auto& [gram, p] : lines) {
            s << log10_text(p) << ' '
              << QStringList(gram.begin(), gram.end()).join(QLatin1Char(' '));
            if (n < order) {
                auto bow = backoff[n].find(gram);
                if (bow != backoff[n].end()) {
                    s << ' ' << log10_text(bow->second);
                }
            }
            s << '\n';
        }
    }
    s << "\n\\end\\\n";
    s.flush();
    return out;
}

} // namespace qv
