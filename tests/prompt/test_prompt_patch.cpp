// The prompt patched paragraph by paragraph must be the prompt a whole
// rebuild would give, edit after edit.
#include "editor/custom_text_edit.h"
#include "editor/editor_pair.h"
#include "main_window/teleprompter_app.h"
#include "prompt/prompt_html.h"
#include "prompt/prompt_patch.h"
#include "prompt/prompt_sync.h"
#include "prompt/prompt_view.h"
#include "prompt/prompt_window.h"
#include "state/prompt_state.h"
#include "support/document_look.h"
#include "support/temp_settings.h"

#include <QAbstractTextDocumentLayout>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QtTest>

using namespace qv;

namespace {

// What the reader sees of a document (which properties are stated and
// where fragments split do not matter).
QStringList describe(const QTextDocument& doc) {
    return qvtest::document_look(doc);
}

QFont prompt_font() {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSizeF(12);
    return f;
}

// The prompt as the whole rebuild makes it.
void rebuild_whole(const QTextDocument& editor, QTextDocument& prompt, const PromptBasis& basis) {
    // The prompt and the expected documents are both filled here, so they start from the same
    // default font and can differ only by what the patching did.
    prompt.setDefaultFont(prompt_font());
    prompt.setHtml(
        build_prompt_html(editor.toHtml(), basis.scale, basis.inverted, basis.page).html);
}

// Mixes paragraphs that can be patched with lists that cannot, so random edits land in both and
// also on the borders between them. The typed number looks like a list item but is an ordinary
// paragraph.
const char* SCRIPT = R"(<p>Good evening, and welcome to the <b>late</b> news.</p>
<p style="font-size:18pt">Our top story tonight: the river has <span style="color:#000000">risen</span> again.</p>
<p align="center"><i>Pause for the pictures.</i></p>
<ul><li>first point</li><li>second <b>point</b></li></ul>
<p>After the list, an ordinary paragraph<br>with a line break inside it.</p>
<p style="color:#ff0000">Red words for the presenter's eyes only.</p>
<ol><li>one</li><li>two</li></ol>
<p>1. typed number, not a list</p>
<p>The last paragraph of the script ends here.</p>)";

// Makes a repeatable series of random edits on a document it does not own and which must outlive
// it. The same seed on the same text gives the same series, so a failure can be reproduced from
// its seed and edit number.
class Edits {
public:
    Edits(QTextDocument& doc, quint32 seed) : doc_(doc), random_(seed) {}

    // One random edit of the kinds an operator makes; returns its name.
    QString apply() {
        // The character count includes the separator that ends the last paragraph, so one less is
        // the last valid cursor position, and an empty document gives 0.
        const int length = doc_.characterCount() - 1;
        QTextCursor c(&doc_);
        const int pos = pick(length);
        c.setPosition(pos);
        // The draw runs from 0 to 8; the value 8 has no case of its own and takes the default
        // branch.
        switch (random_.bounded(9)) {
        case 0:
            c.insertText(QStringLiteral("x"));
            return QStringLiteral("type");
        case 1:
            c.insertText(QStringLiteral("and then a few words "));
            return QStringLiteral("type words");
        case 2: {
            // Selects 1 to 40 characters, cut off at the end of the text. The selection may cross
            // paragraph ends, which joins what remains; at the very end it is empty and the edit
            // changes nothing.
            c.setPosition(std::min(length, pos + 1 + random_.bounded(40)), QTextCursor::KeepAnchor);
            c.removeSelectedText();
            return QStringLiteral("delete across");
        }
        case 3:
            c.insertHtml(QStringLiteral("<b>pasted</b> words<br>and <i>more</i>"));
            return QStringLiteral("paste");
        case 4: {
            c.setPosition(std::min(length, pos + 6), QTextCursor::KeepAnchor);
            QTextCharFormat bold;
            bold.setFontWeight(QFont::Bold);
            // Merging touches the weight alone, so sizes and colours inside the selection survive.
            c.mergeCharFormat(bold);
            return QStringLiteral("bold");
        }
        case 5:
            c.insertBlock();
            return QStringLiteral("split");
        case 6: {
            // Joins a paragraph with the next one.
            QTextBlock b = doc_.findBlock(pos);
            // The last paragraph has nothing to join with, so this round makes no edit and the
            // caller's span stays empty.
            if (!b.next().isValid()) {
                return QStringLiteral("none");
            }
            // The length of a block includes its separator. A block at 10 with five letters has
            // length 6, so the cursor goes to 15, right before the separator that deleteChar then
            // removes.
            c.setPosition(b.position() + b.length() - 1);
            c.deleteChar();
            return QStringLiteral("join");
        }
        case 7: {
            QTextBlockFormat f;
            f.setAlignment(random_.bounded(2) ? Qt::AlignCenter : Qt::AlignLeft);
            // Without a selection the format goes to the paragraph that holds the cursor.
            c.mergeBlockFormat(f);
            return QStringLiteral("align");
        }
        default: {
            c.setPosition(std::min(length, pos + 10), QTextCursor::KeepAnchor);
            QTextCharFormat size;
            // Sizes run from 10 to 29 points, as the upper bound of bounded is exclusive.
            size.setFontPointSize(10 + random_.bounded(20));
            c.mergeCharFormat(size);
            return QStringLiteral("size");
        }
        }
    }

private:
    // The + 1 makes the exclusive upper bound include the end of the text, so edits can also
    // append.
    int pick(int length) { return length > 0 ? random_.bounded(length + 1) : 0; }
    QTextDocument& doc_;
    QRandomGenerator random_;
};

// The main window with a 200-paragraph script, its prompt built whole.
struct ProgramWithScript {
    // Declared before app so that it exists while the application is constructed and is destroyed
    // after it; swapping the two members would reverse both.
    qvtest::TempSettings temp;
    TeleprompterApp app;
    ProgramWithScript() {
        app.show();
        // The fixed size settles where lines wrap and how much fits in the view, which the
        // scrolling tests depend on.
        app.prompt_window()->resize(800, 600);
        QStringList lines;
        for (int i = 0; i < 200; ++i) {
            lines << QStringLiteral("Paragraph %1 of a script read aloud on air.").arg(i);
        }
        app.html_edit()->setPlainText(lines.join(QLatin1Char('\n')));
        // Setting the text schedules an update. It is cancelled and run directly, so that no timer
        // fires in the middle of a test and the first build is finished when the constructor
        // returns.
        app.prompt_sync()->cancel_scheduled_update();
        app.prompt_sync()->update_prompt_html();
    }
};

} // namespace

class TestPromptPatch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void changed_span_data();
    void changed_span();
    void patched_prompt_equals_whole_rebuild_data();
    void patched_prompt_equals_whole_rebuild();
    void refuses_what_it_cannot_patch_data();
    void refuses_what_it_cannot_patch();
    void typing_in_the_program_patches_and_keeps_the_twin();
    void patch_keeps_the_top_line_data();
    void patch_keeps_the_top_line();
};

// Each change is four numbers in a flat list. The span keeps the smallest start and the smallest
// tail, the tail being the count of characters after the change: new length minus position minus
// added. Counted from the end, a tail stays valid when an edit before it changes the length.
void TestPromptPatch::changed_span_data() {
    QTest::addColumn<QVariantList>("changes"); // position, removed, added, new length
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("tail");
    QTest::newRow("one key") << QVariantList{10, 0, 1, 101} << 10 << 90;
    QTest::newRow("delete") << QVariantList{10, 5, 0, 95} << 10 << 85;
    // The first change leaves 101 - 11 = 90 characters behind it and the second 102 - 51 = 51, so
    // the smaller tail of 51 wins.
    QTest::newRow("two apart") << QVariantList{10, 0, 1, 101, 50, 0, 1, 102} << 10 << 51;
    // The order is turned round: the first change leaves 50 behind it and the second 91, and the
    // start moves back from 50 to 10.
    QTest::newRow("later before earlier") << QVariantList{50, 0, 1, 101, 10, 0, 1, 102} << 10 << 50;
    // Position plus added gives 130 in a text of 100, so the tail would be negative and is held at
    // 0.
    QTest::newRow("past the end is clamped") << QVariantList{90, 0, 40, 100} << 90 << 0;
}

void TestPromptPatch::changed_span() {
    QFETCH(QVariantList, changes);
    QFETCH(int, start);
    QFETCH(int, tail);
    ChangedSpan span;
    QVERIFY(span.empty());
    for (int i = 0; i + 3 < changes.size(); i += 4) {
        span.add(changes[i].toInt(), changes[i + 1].toInt(), changes[i + 2].toInt(),
                 changes[i + 3].toInt());
    }
    QCOMPARE(span.start(), start);
    QCOMPARE(span.tail(), tail);
}

void TestPromptPatch::patched_prompt_equals_whole_rebuild_data() {
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<bool>("inverted");
    QTest::addColumn<double>("scale");
    // The u suffix is needed because a row's value must have exactly the type of its column, here
    // quint32.
    QTest::newRow("seed 1") << 1u << false << 1.0;
    QTest::newRow("seed 2 inverted") << 2u << true << 2.5;
    QTest::newRow("seed 3 zoomed") << 3u << false << 3.75;
    QTest::newRow("seed 4 inverted") << 4u << true << 1.2;
}

// Carries one prompt through 300 edits. After a patch it is compared with a fresh rebuild and then
// used as the base of the next patch, so damage that one edit leaves behind cannot hide; after a
// refusal it is rebuilt whole.
void TestPromptPatch::patched_prompt_equals_whole_rebuild() {
    QFETCH(quint32, seed);
    QFETCH(bool, inverted);
    QFETCH(double, scale);
    QTextDocument editor;
    QFont editor_font(QStringLiteral("DejaVu Serif"));
    editor_font.setPointSizeF(14);
    editor.setDefaultFont(editor_font);
    editor.setHtml(QString::fromUtf8(SCRIPT));
    PromptBasis basis;
    basis.scale = scale;
    basis.inverted = inverted;
    basis.page = QColor(Qt::black);

    QTextDocument prompt;
    rebuild_whole(editor, prompt, basis);
    // Patching starts from two documents whose paragraphs match one to one, so this is established
    // before the first edit.
    QVERIFY(blocks_correspond(editor, prompt));
    ChangedSpan span;
    // A document reports its changes once it has a layout, as an editor's has.
    editor.documentLayout();
    // Connected after the script is loaded, so that loading does not count as a change. The slot
    // runs after the edit, and characterCount is therefore the new length that the span expects.
    connect(&editor, &QTextDocument::contentsChange, this,
            [&](int position, int removed, int added) {
                span.add(position, removed, added, editor.characterCount());
            });

    Edits edits(editor, seed);
    // Counted because a patch function that refused every edit would pass all the comparisons; the
    // check at the end asks for more than 100.
    int patched = 0;
    for (int i = 0; i < 300; ++i) {
        const QString edit = edits.apply();
        if (patch_prompt(editor, prompt, span, basis)) {
            ++patched;
            QTextDocument expected;
            rebuild_whole(editor, expected, basis);
            const QStringList got = describe(prompt);
            const QStringList want = describe(expected);
            if (got != want) {
                // Reports just the first differing paragraph. value gives an empty string past the
                // end, so lists of unequal length can be walked to the longer one.
                for (int line = 0; line < std::max(got.size(), want.size()); ++line) {
                    if (got.value(line) != want.value(line)) {
                        qWarning().noquote()
                            << "edit" << i << edit << "line" << line
                            << "\n got:  " << got.value(line) << "\n want: " << want.value(line);
                        break;
                    }
                }
            }
            QCOMPARE(got, want);
        } else {
            // A refusal leaves the prompt behind the editor, and the next patch needs a matching
            // pair again.
            rebuild_whole(editor, prompt, basis);
        }
        // The span describes the changes since the prompt last matched. Without the reset, it
        // would go on growing until it covered most of the script.
        span.reset();
    }
    // Ordinary edits of ordinary paragraphs take the patch.
    QVERIFY2(patched > 100,
             qPrintable(QStringLiteral("only %1 of 300 edits patched").arg(patched)));
}

void TestPromptPatch::refuses_what_it_cannot_patch_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("find"); // where the edit goes
    QTest::newRow("inside a list")
        << QStringLiteral("<p>a</p><ul><li>item</li></ul><p>b</p>") << QStringLiteral("item");
    // The edit is in an ordinary paragraph here; the table elsewhere in the script is enough for a
    // refusal.
    QTest::newRow("table in the script")
        << QStringLiteral("<p>words</p><table><tr><td>cell</td></tr></table>")
        << QStringLiteral("words");
}

void TestPromptPatch::refuses_what_it_cannot_patch() {
    QFETCH(QString, html);
    QFETCH(QString, find);
    QTextDocument editor;
    editor.setHtml(html);
    PromptBasis basis;
    QTextDocument prompt;
    rebuild_whole(editor, prompt, basis);
    // Taken before the edit, to show later that a refusal leaves the prompt as it was and not half
    // patched.
    const QStringList before = describe(prompt);
    ChangedSpan span;
    // A document reports its changes once it has a layout, as an editor's has.
    editor.documentLayout();
    connect(&editor, &QTextDocument::contentsChange, this,
            [&](int position, int removed, int added) {
                span.add(position, removed, added, editor.characterCount());
            });
    QTextCursor c = editor.find(find);
    QVERIFY(!c.isNull());
    // The cursor returned by find has the match selected, so the new text replaces it and the
    // change both removes and adds characters.
    c.insertText(QStringLiteral("changed"));
    QVERIFY(!patch_prompt(editor, prompt, span, basis));
    QCOMPARE(describe(prompt), before);
}

// Follows one edit through the running program: it marks the twin stale and schedules an update,
// the update takes the patch, and the twin is brought up to date when it is asked for.
void TestPromptPatch::typing_in_the_program_patches_and_keeps_the_twin() {
    ProgramWithScript program;
    TeleprompterApp& app = program.app;
    PromptSync* sync = app.prompt_sync();
    QCOMPARE(sync->last_rebuild_kind(), QStringLiteral("full"));

    QTextCursor c = app.html_edit()->document()->find(QStringLiteral("Paragraph 120"));
    QVERIFY(!c.isNull());
    c.insertText(QStringLiteral("Section"));
    QVERIFY(app.editors()->twin_stale());
    QVERIFY(sync->update_scheduled());
    // The update is run by hand in place of the scheduled one, so the test neither waits for a
    // timer nor gets a second update.
    sync->cancel_scheduled_update();
    sync->update_prompt_after_edit();
    QCOMPARE(sync->last_rebuild_kind(), QStringLiteral("patch"));

    const QTextDocument* shown = app.prompt_window()->current_edit->document();
    QTextDocument expected;
    // The font comes from the shown document, so that the comparison does not depend on how the
    // window chose it.
    expected.setDefaultFont(shown->defaultFont());
    expected.setHtml(build_prompt_html(app.html_edit()->toHtml(), *sync->last_effective_scale(),
                                       app.state()->inverted(), app.state()->page_background())
                         .html);
    QCOMPARE(describe(*shown), describe(expected));

    // The twin catches up when read: the copy it would have made of the
    // script at each keystroke.
    QTextEdit copy;
    // The script goes through setHtml and toHtml once more because that passage may rewrite the
    // markup; the twin has made the same passage, so the strings can be compared exactly.
    copy.setHtml(app.html_edit()->toHtml());
    QCOMPARE(app.editors()->edit_window()->toHtml(), copy.toHtml());
    // Checked after the read above, since it is the call to edit_window that brings the twin up to
    // date.
    QVERIFY(!app.editors()->twin_stale());

    // A zoom change is a whole rebuild.
    sync->update_zoom_from_spin(150);
    QCOMPARE(sync->last_rebuild_kind(), QStringLiteral("full"));
}

void TestPromptPatch::patch_keeps_the_top_line_data() {
    QTest::addColumn<QString>("target"); // the words the edit goes after
    QTest::addColumn<QString>("insert"); // what is typed there
    QTest::addColumn<QString>("placement");
    // The blank at the end of the target keeps it from matching longer numbers such as 100.
    QTest::newRow("words far above")
        << QStringLiteral("Paragraph 10 ") << QStringLiteral("with more words ") << "anchor-exact";
    // The line breaks turn one paragraph into three, so the view must make up for added height as
    // well as for shifted positions.
    QTest::newRow("new paragraphs above")
        << QStringLiteral("Paragraph 20 ") << QStringLiteral("one\ntwo\nthree ") << "anchor-exact";
    // Paragraph 122 lies just below the top line at 120, so the edit is visible but nothing above
    // the top line moves.
    QTest::newRow("in the view") << QStringLiteral("Paragraph 122 ") << QStringLiteral("inserted ")
                                 << "in-after";
    QTest::newRow("far below") << QStringLiteral("Paragraph 190 ") << QStringLiteral("later ")
                               << "no-op";
}

// Scrolls the view to a known line, edits the script, patches, and then checks that the placement
// was the expected one, that the cached drawing is still right and that the top line stayed at its
// height.
void TestPromptPatch::patch_keeps_the_top_line() {
    QFETCH(QString, target);
    QFETCH(QString, insert);
    QFETCH(QString, placement);
    ProgramWithScript program;
    TeleprompterApp& app = program.app;
    PromptSync* sync = app.prompt_sync();

    // The view scrolled to paragraph 120.
    NonScrollableTextEdit* view = app.prompt_window()->current_edit;
    const QTextCursor line = view->document()->find(QStringLiteral("Paragraph 120 "));
    QVERIFY(!line.isNull());
    // cursorRect is relative to the visible area, so the current scroll value is added to get the
    // position in the whole document.
    view->verticalScrollBar()->setValue(view->cursorRect(line).top() +
                                        view->verticalScrollBar()->value());
    const int top_before = view->cursorForPosition(QPoint(0, 0)).position();
    // Twenty characters include the paragraph number, which makes the words findable after
    // positions have shifted. Each separator is one character in the plain text, so cursor
    // positions serve as indexes.
    const QString words_before = view->document()->toPlainText().mid(top_before, 20);
    QTextCursor top_cursor(view->document());
    top_cursor.setPosition(top_before);
    const int y_before = view->cursorRect(top_cursor).y();

    // The view drawn once, so its strips are cached.
    view->viewport()->grab();
    // With no strips cached, the comparison of kept and fresh drawing below would prove nothing.
    QVERIFY(view->cached_tile_count() > 0);

    QTextCursor c = app.html_edit()->document()->find(target);
    QVERIFY(!c.isNull());
    c.insertText(insert);
    sync->cancel_scheduled_update();
    sync->update_prompt_after_edit();
    QCOMPARE(sync->last_rebuild_kind(), QStringLiteral("patch"));
    QCOMPARE(sync->last_placement(), placement);

    // What the kept strips show is what a fresh drawing shows.
    const QImage kept = view->viewport()->grab().toImage();
    view->invalidate_tiles();
    QCOMPARE(kept, view->viewport()->grab().toImage());

    const QString text = view->document()->toPlainText();
    // Edits above the view lengthen the text in these rows, by 3 and by 1 characters, so the words
    // can only have moved further on and the search may start at their old position.
    const int moved = text.indexOf(words_before, placement == "anchor-exact" ? top_before : 0);
    QVERIFY(moved >= 0);
    QTextCursor after(view->document());
    after.setPosition(moved);
    // One pixel is allowed for rounding between the layout's fractional heights and the whole
    // steps of the scroll bar.
    QVERIFY2(std::abs(view->cursorRect(after).y() - y_before) <= 1,
             qPrintable(QStringLiteral("top line moved from y=%1 to y=%2")
                            .arg(y_before)
                            .arg(view->cursorRect(after).y())));
}

// The tests create widgets, so they need the full application object that this main provides.
QTEST_MAIN(TestPromptPatch)
#include "test_prompt_patch.moc"
