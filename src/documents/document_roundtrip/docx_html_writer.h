#pragma once

// Internal to the DOCX reader: the paragraphs it read, written as HTML.

#include <QString>

#include <vector>

namespace qv::document_roundtrip::docx {

enum class ListType { None, Bulleted, Numbered };
// Where a list item comes from: real numbering (or a list style) is the
// document's own list; a typed marker is only a guess from the text.
enum class ListSource { None, Numbering, Typed };

struct RunOut {
    QString text;
    QString style;
};

struct ParagraphOut {
    ListType list = ListType::None;
    // The HTML list type of a numbered item ("a", "i", "A", "I"); empty for
    // decimal numbers.
    QString number_type;
    // The numbering instance of an item that has one: Word counts on through
    // the paragraphs between its items.
    QString num_id;
    // Its level's number text from the numbering part ("%1.%2."), for the
    // numbers of the levels above in front of its own.
    QString level_text;
    ListSource source = ListSource::None;
    int level = 0;
    // The length of a typed marker, removed only when the guess is taken.
    int marker_length = 0;
    QString style;
    std::vector<RunOut> runs;
};

// Drops count characters from the front of the runs: whole runs while the
// count lasts, then the start of the next one.
void remove_marker(std::vector<RunOut>& runs, int count);

// Writes paragraphs as HTML, gathering list items into nested lists: an
// item of level n sits in the item of level n-1 before it.
class HtmlWriter {
public:
    explicit HtmlWriter(QString& html) : html_(html) {}

    void paragraph(ParagraphOut para);
    // A table cell starts or ends: lists never run across it.
    void boundary();
    void finish();

private:
    // Paragraphs between list items wait for the next item no longer than
    // this: a list that far behind is over.
    static constexpr size_t MAX_HELD = 64;

    struct OpenList {
        ListType type;
        QString number_type;
        bool item_open;
        // Items opened so far: the number the list's current item shows.
        int count = 0;
    };

    // The list-number prefix and suffix style of a new list for the item,
    // from its number text and the open lists' current numbers; empty for
    // Qt's own "1." form.
    QString number_style(const ParagraphOut& para, size_t depth) const;

    void plain(const ParagraphOut& para, const QString& extra_style);
    // The list is over: what waited after it follows it.
    void flush_held();
    void close_item();
    void close_lists(size_t keep);

    QString& html_;
    std::vector<OpenList> lists_;
    std::vector<ParagraphOut> held_;
    QString open_num_id_;
    bool after_real_list_ = false;
    bool keeping_typed_ = false;
};

} // namespace qv::document_roundtrip::docx
