/*
 * Builds sample texts for tests as paragraphs joined by newlines. One generator takes a paragraph
 * count; the other two take a character count and append whole paragraphs until a running total
 * reaches it. The prose generator also needs a word source, a small number sequence that starts
 * from a fixed seed on each call and picks from constant lists.
 */
#include "support/sample_scripts.h"

#include <QStringList>

namespace qvtest {

QString long_script(int paragraphs, const QString& words) {
    QStringList lines;
    lines.reserve(paragraphs);
    for (int i = 0; i < paragraphs; ++i) {
        // The words are joined on after arg() has run, so a percent sign and digit inside them
        // stay as written. Numbering starts at 0.
        lines << QStringLiteral("Paragraph %1 ").arg(i) + words;
    }
    return lines.join(QLatin1Char('\n'));
}

QString numbered_items_script(int chars) {
    QStringList items;
    int total = 0;
    // The total ends the loop, not the item number, so a count of zero or less gives an empty
    // string.
    for (int i = 1; total < chars; ++i) {
        QString text = QStringLiteral("Item %1.").arg(i, 4, 10, QLatin1Char('0'));
        // Item 1 starts as the 10 characters "Item 0001." and each sentence adds 61, so it stops
        // after seven sentences at 437.
        while (text.size() < 400) {
            text += QStringLiteral(" The speaker reads line after line of item %1 at an even pace.")
                        .arg(i);
        }
        total += text.size() + 1;
        items << text;
    }
    return items.join(QLatin1Char('\n'));
}

QString spoken_prose_script(int chars) {
    // The picks are positions in these lists, so adding, removing or reordering a word changes the
    // generated text.
    static const QStringList adjectives = {
        "quiet", "broken", "golden", "narrow", "ancient", "careful", "bright", "heavy",
        "gentle", "distant", "modern", "patient", "crowded", "silver", "simple", "hidden",
        "early", "famous", "rural", "wooden", "honest", "frozen", "busy", "open"};
    static const QStringList nouns = {
        "river", "council", "teacher", "harbour", "village", "market", "doctor", "garden",
        "station", "library", "farmer", "bridge", "singer", "museum", "captain", "kitchen",
        "engine", "forest", "painter", "island", "window", "mayor", "theatre", "valley",
        "student", "bakery", "soldier", "meadow", "printer", "castle", "lawyer", "orchard"};
    static const QStringList verbs = {
        "visited", "repaired", "described", "opened", "followed", "praised", "painted",
        "carried", "watched", "cleaned", "measured", "defended", "reached", "ignored",
        "welcomed", "questioned", "answered", "remembered", "crossed", "delivered"};
    static const QStringList names = {"Margaret", "Thomas", "Helen", "Robert", "Alice",
                                      "Daniel", "Laura", "Peter", "Susan", "Michael"};
    static const QStringList places = {"after the storm", "before the election",
                                       "during the winter", "near the old road",
                                       "on a Sunday morning", "in the evening light",
                                       "at the end of the summer", "without a word"};
    quint32 seed = 20270101u;
    auto pick = [&seed](const QStringList& list) -> const QString& {
        // The unsigned product wraps at 32 bits, which is part of the sequence. The low bits of
        // such a sequence repeat quickly, so the shift drops eight of them before the remainder is
        // taken.
        seed = seed * 1664525u + 1013904223u;
        return list.at(int((seed >> 8) % quint32(list.size())));
    };
    QStringList paragraphs;
    int total = 0;
    while (total < chars) {
        QStringList sentences;
        for (int s = 0; s < 5; ++s) {
            QString sentence;
            // Five sentences give the cases 0, 1, 2, 0, 1, so the third form appears once per
            // paragraph.
            switch (s % 3) {
            case 0:
                sentence = QStringLiteral("The %1 %2 %3 the %4 %5 %6.")
                               .arg(pick(adjectives), pick(nouns), pick(verbs), pick(adjectives),
                                    pick(nouns), pick(places));
                break;
            case 1:
                sentence = QStringLiteral("%1 said that the %2 %3 a %4 %5.")
                               .arg(pick(names), pick(nouns), pick(verbs), pick(adjectives),
                                    pick(nouns));
                break;
            default: {
                QString place = pick(places);
                // The phrase is a copy, so the capital letter does not reach the shared list.
                place[0] = place.at(0).toUpper();
                sentence = QStringLiteral("%1, the %2 and the %3 %4 the %5.")
                               .arg(place, pick(nouns), pick(nouns), pick(verbs), pick(nouns));
                break;
            }
            }
            sentences << sentence;
        }
        paragraphs << sentences.join(QLatin1Char(' '));
        total += paragraphs.last().size() + 1;
    }
    return paragraphs.join(QLatin1Char('\n'));
}

} // namespace qvtest
