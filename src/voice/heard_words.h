#pragma once

#include "voice/aligner.h"

#include <QStringList>
#include <QtGlobal>

#include <vector>

namespace qv {

// Turns the recogniser's hypotheses into the aligner's steps. Every word of
// a hypothesis is taken as soon as it is heard, the last one of a partial
// hypothesis too although it is still being spoken (holding it back until
// the next word starts cost a word's length of delay). When the recogniser
// changes its mind about a word already taken, the utterance is matched
// again from its start, with the aligner as it was when the utterance
// began. No widgets, no clock.
class HeardWords {
public:
    explicit HeardWords(Aligner aligner);

    const Aligner& aligner() const { return aligner_; }
    // Reading starts at `word` (see Aligner::set_position); the utterance
    // under way is forgotten.
    void set_position(int word);
    // The words of utterance `utterance` so far (partial or final); the
    // steps that moved the position, in order.
    std::vector<Aligner::Step> take(quint64 utterance, const QStringList& words);

private:
    Aligner aligner_;
    Aligner checkpoint_;
    quint64 utterance_ = 0;
    QStringList fed_;
};

} // namespace qv
