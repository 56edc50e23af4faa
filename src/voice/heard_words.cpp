/*
 * Feeds the aligner only the words a growing hypothesis adds, and keeps a copy from the
 * utterance's start to match from again when an earlier word changes.
 */
#include "voice/heard_words.h"

#include <utility>

namespace qv {

HeardWords::HeardWords(Aligner aligner) : aligner_(aligner), checkpoint_(std::move(aligner)) {}

void HeardWords::set_position(int word) {
    aligner_.set_position(word);
    checkpoint_ = aligner_;
    fed_.clear();
}

std::vector<Aligner::Step> HeardWords::take(quint64 utterance, const QStringList& words) {
    if (utterance != utterance_) {
        utterance_ = utterance;
        checkpoint_ = aligner_;
        fed_.clear();
    }
    // A hypothesis that got shorter differs too: after "one two", a bare "one" goes back to the
    // checkpoint and is fed again.
    if (words.mid(0, fed_.size()) != fed_) {
        aligner_ = checkpoint_;
        fed_.clear();
    }
    std::vector<Aligner::Step> steps;
    for (int i = fed_.size(); i < words.size(); ++i) {
        const Aligner::Step step = aligner_.feed(words.at(i));
        fed_ << words.at(i);
        if (step.move != Aligner::Move::None) {
            steps.push_back(step);
        }
    }
    return steps;
}

} // namespace qv
