/*
 * Supplies the built-in script as plain text and as HTML made from that text, so the two cannot
 * differ in wording. The HTML version turns each line into one paragraph without margins; the
 * space between paragraphs comes from the empty lines.
 */
#include "main_window/sample_script.h"

#include <QStringList>

namespace qv {

QString sample_script_text() {
    return QStringLiteral(
        "Welcome to Quorvelith. This is a sample script, so you can see how the prompt "
        "looks before you write your own. Type in this window and the prompt follows "
        "within a moment.\n"
        "\n"
        "Read from the green play marker: it shows the line to say next. Speed the "
        "scroll up or down with the hotkeys, pause it with a single key, or roll it "
        "by hand with the mouse wheel.\n"
        "\n"
        "When the show needs a second screen, send the prompt to the external monitor. "
        "It fills that screen, can be flipped for the glass, and a mirror stays here so "
        "you always see what the talent sees.\n"
        "\n"
        "Open a script you already have, paste one in, or simply select this text and "
        "start typing. Save it to keep your bookmarks and display settings with it.");
}

QString sample_script_html() {
    QString body;
    // Four texts joined by three blank lines split into seven entries, so the body gets seven
    // paragraphs.
    const QStringList lines = sample_script_text().split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        // An HTML paragraph without content can collapse, hence the non-breaking space. Other
        // lines are escaped so that a character such as an ampersand shows as text.
        const QString content = line.isEmpty() ? QStringLiteral("&nbsp;") : line.toHtmlEscaped();
        body += QStringLiteral("<p style=\"margin-top:0px; margin-bottom:0px; margin-left:0px; "
                               "margin-right:0px;\">") +
                content + QStringLiteral("</p>\n");
    }
    return QStringLiteral("<html><head><meta charset=\"utf-8\"></head>"
                          "<body style=\"font-family:'Arial'; font-size:24pt; font-weight:400; "
                          "font-style:normal;\">\n") +
           body + QStringLiteral("</body></html>");
}

} // namespace qv
