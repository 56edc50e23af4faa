// The real program on three monitors (a 1280x800 laptop, a 1920x1080
// external right of it, a 1280x800 confidence monitor right of that) with
// the 116 KB script: the prompt full screen on the external, flipped for the
// glass; a confidence output on the third monitor, unflipped; the laptop
// preview. While it scrolls, every output reads the prompt's words at its
// reading line; the pictures show each output's flip; the confidence
// monitor unplugged closes its output and the others go on, plugged back it
// returns.
#include "state/output_values.h"
#include "support/program_run.h"
#include "support/sample_scripts.h"
#include "support/xorg_dummy.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <limits>
#include <memory>
#include <numeric>

using namespace qvtest;

namespace {

XorgDummy* g_x = nullptr;

const QRect EXTERNAL(1280, 0, 1920, 1080);
const QRect CONFIDENCE(3200, 0, 1280, 800);

// One "[OUTPUT] sample N name: ..." line.
struct Sample {
    int number = -1;
    QString name;
    int reading = -1;
    int line_first = -1;
    int line_last = -1;
};

Sample parse_sample(const QString& line) {
    static const QRegularExpression re(
        QStringLiteral("\\[OUTPUT\\] sample (\\d+) (\\S+): top char \\d+, reading-line char (\\d+)"
                       "(?:, reading line chars (\\d+)-(\\d+))?"));
    const QRegularExpressionMatch m = re.match(line);
    Sample s;
    if (!m.hasMatch()) {
        return s;
    }
    s.number = m.captured(1).toInt();
    s.name = m.captured(2);
    s.reading = m.captured(3).toInt();
    s.line_first = m.captured(4).isEmpty() ? -1 : m.captured(4).toInt();
    s.line_last = m.captured(5).isEmpty() ? -1 : m.captured(5).toInt();
    return s;
}

// Which side of a picture of text its lines line up on. Each output lays
// the script out at its own width, so no two pictures hold the same lines;
// but the script's lines begin at one edge and end ragged at the other, and
// a flip turns which. For each band of bright rows (a line of text), its
// leftmost and rightmost bright column; how far the left edges lie from
// their median on average, and the right edges from theirs. The band
// farthest out is left out (a marker beside the reading line).
struct EdgeShares {
    int bands = 0;
    double left = 0;
    double right = 0;
};

EdgeShares edge_shares(const QImage& image) {
    const QImage g = image.convertToFormat(QImage::Format_Grayscale8);
    QList<int> lefts;
    QList<int> rights;
    int band_left = INT_MAX;
    int band_right = -1;
    int band_rows = 0;
    auto close_band = [&] {
        // A band a few rows high is a marker or a stray pixel, not a line.
        if (band_rows >= 6 && band_right >= 0) {
            lefts << band_left;
            rights << band_right;
        }
        band_left = INT_MAX;
        band_right = -1;
        band_rows = 0;
    };
    for (int j = 0; j < g.height(); ++j) {
        const uchar* p = g.constScanLine(j);
        int first = -1;
        int last = -1;
        for (int i = 0; i < g.width(); ++i) {
            if (p[i] > 128) {
                first = first < 0 ? i : first;
                last = i;
            }
        }
        if (first < 0) {
            close_band();
            continue;
        }
        band_left = std::min(band_left, first);
        band_right = std::max(band_right, last);
        ++band_rows;
    }
    close_band();
    EdgeShares out;
    out.bands = lefts.size();
    if (lefts.isEmpty()) {
        return out;
    }
    auto spread = [](QList<int> edges) {
        std::sort(edges.begin(), edges.end());
        const int median = edges.at(edges.size() / 2);
        QList<int> off;
        for (int e : edges) {
            off << std::abs(e - median);
        }
        std::sort(off.begin(), off.end());
        if (off.size() >= 4) {
            off.removeLast();
        }
        return double(std::accumulate(off.begin(), off.end(), 0)) / off.size();
    };
    out.left = spread(lefts);
    out.right = spread(rights);
    return out;
}

double bright_share(const QImage& image) {
    const QImage g = image.convertToFormat(QImage::Format_Grayscale8);
    qint64 bright = 0;
    for (int j = 0; j < g.height(); ++j) {
        const uchar* p = g.constScanLine(j);
        for (int i = 0; i < g.width(); ++i) {
            bright += p[i] > 128;
        }
    }
    return double(bright) / std::max(1, g.width() * g.height());
}

} // namespace

class TestOutputsE2E : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void outputs_read_the_same_words_while_scrolling();
    void pictures_show_each_outputs_flip();
    void unplugged_output_closes_and_returns();

private:
    QString xdo(const QStringList& args) { return g_x->run(QStringLiteral("xdotool"), args); }
    int mark() { return run_->lines().size(); }
    QString last_line_with(const QString& text, int from = 0);
    bool wait_after(int from, const QString& text, int timeout_ms = 30000);
    void click_button(const QString& name);
    void key_to_main(const QString& key);
    // Samples after line `from`, by number, until `count` complete ones
    // (every name in `names`) are there.
    QMap<int, QList<Sample>> samples_after(int from, const QStringList& names, int count);
    void verify_same_words(const QMap<int, QList<Sample>>& samples, const QStringList& names);
    QRect window_geometry(const QString& title_regex);
    void verify_no_stall();

    QTemporaryDir home_;
    std::unique_ptr<ProgramRun> run_;
    QString main_id_;
};

QString TestOutputsE2E::last_line_with(const QString& text, int from) {
    const QStringList lines = run_->lines().mid(from).filter(text);
    return lines.isEmpty() ? QString() : lines.last();
}

bool TestOutputsE2E::wait_after(int from, const QString& text, int timeout_ms) {
    if (run_->wait_for_line(text, timeout_ms, from)) {
        return true;
    }
    QStringList tail;
    const QStringList lines = run_->lines();
    for (const QString& l : lines.mid(std::max(0, int(lines.size()) - 60))) {
        if (!l.startsWith(QStringLiteral("Scrolling: "))) {
            tail << l;
        }
    }
    qWarning("no \"%s\" in the log; its end:\n%s", qPrintable(text), qPrintable(tail.join('\n')));
    return false;
}

void TestOutputsE2E::click_button(const QString& name) {
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("at (\\d+),(\\d+)"))
            .match(last_line_with(QStringLiteral("[UI] %1 at").arg(name)));
    QVERIFY2(m.hasMatch(), qPrintable(name));
    xdo({QStringLiteral("mousemove"), QStringLiteral("--window"), main_id_, m.captured(1),
         m.captured(2)});
    xdo({QStringLiteral("click"), QStringLiteral("1")});
}

void TestOutputsE2E::key_to_main(const QString& key) {
    xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), main_id_});
    xdo({QStringLiteral("key"), key});
}

QMap<int, QList<Sample>> TestOutputsE2E::samples_after(int from, const QStringList& names,
                                                       int count) {
    QMap<int, QList<Sample>> by_number;
    auto complete = [&] {
        int n = 0;
        for (const QList<Sample>& group : by_number) {
            QStringList seen;
            for (const Sample& s : group) {
                seen << s.name;
            }
            n += std::all_of(names.begin(), names.end(),
                             [&](const QString& name) { return seen.contains(name); });
        }
        return n;
    };
    int scanned = from;
    // A sample a second: generous room for a loaded machine.
    for (int round = 0; round < count * 4 && complete() < count; ++round) {
        run_->wait_for_line(QStringLiteral("[OUTPUT] sample"), 3000, scanned);
        const QStringList lines = run_->lines();
        for (; scanned < lines.size(); ++scanned) {
            const Sample s = parse_sample(lines.at(scanned));
            if (s.number >= 0) {
                by_number[s.number] << s;
            }
        }
    }
    return by_number;
}

void TestOutputsE2E::verify_same_words(const QMap<int, QList<Sample>>& samples,
                                       const QStringList& names) {
    for (auto it = samples.begin(); it != samples.end(); ++it) {
        int main_reading = -1;
        for (const Sample& s : *it) {
            if (s.name == QLatin1String("main")) {
                main_reading = s.reading;
            }
        }
        if (main_reading < 0) {
            continue;
        }
        for (const Sample& s : *it) {
            if (!names.contains(s.name) || s.name == QLatin1String("main")) {
                continue;
            }
            // The prompt's reading-line character lies on the output's
            // reading line, or a line beside it: the outputs follow the
            // prompt on its scroll steps, and on a loaded machine a sample
            // may fall between a step of the prompt and the outputs' turn.
            const int line = s.line_last - s.line_first + 1;
            QVERIFY2(s.line_first - line <= main_reading && main_reading <= s.line_last + line,
                     qPrintable(QStringLiteral("sample %1: main reads char %2, %3's reading line "
                                               "holds chars %4-%5")
                                    .arg(it.key())
                                    .arg(main_reading)
                                    .arg(s.name)
                                    .arg(s.line_first)
                                    .arg(s.line_last)));
        }
    }
}

QRect TestOutputsE2E::window_geometry(const QString& title_regex) {
    const QString id = xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                            QStringLiteral("--name"), title_regex})
                           .section('\n', 0, 0);
    if (id.isEmpty()) {
        return QRect();
    }
    const QString text = xdo({QStringLiteral("getwindowgeometry"), id});
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Position: (-?\\d+),(-?\\d+).*Geometry: (\\d+)x(\\d+)"),
                           QRegularExpression::DotMatchesEverythingOption)
            .match(text);
    return m.hasMatch() ? QRect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                                m.captured(4).toInt())
                        : QRect();
}

void TestOutputsE2E::verify_no_stall() {
    const QStringList stalls = run_->lines().filter(QStringLiteral("[STALL]"));
    QVERIFY2(stalls.isEmpty(), qPrintable(QStringLiteral("%1 stall reports").arg(stalls.size())));
}

void TestOutputsE2E::initTestCase() {
    QVERIFY(!ProgramRun::program_path().isEmpty());
    ProgramRun::switch_tour_off(home_.path());
    {
        // The operator's set-up, as the settings dialog stores it: the glass
        // flip for the main prompt, and the confidence monitor.
        QSettings store(home_.filePath(QStringLiteral("config/MyCompany/Quorvelith.conf")),
                        QSettings::IniFormat);
        store.setValue(QStringLiteral("prompt_flip_horizontal"), true);
        qv::OutputConfig confidence;
        confidence.name = QStringLiteral("confidence");
        confidence.screen_name = QStringLiteral("DUMMY2");
        confidence.screen_geometry = CONFIDENCE;
        confidence.play_marker = true;
        qv::outputs_to_settings(store, {confidence});
        store.sync();
    }
    QFile script(home_.filePath(QStringLiteral("show.txt")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(numbered_items_script(116000).toUtf8());
    script.close();
    run_ = std::make_unique<ProgramRun>(ProgramRun::environment_for(g_x->display(), home_.path()));
    QVERIFY(run_->start({script.fileName()}));
    QVERIFY(wait_after(0, QStringLiteral("[MAIN] event loop running")));
    QVERIFY(wait_after(0, QStringLiteral("Opened file: ")));
    QVERIFY(wait_after(0, QStringLiteral("[OUTPUT] confidence: shown on DUMMY2 1280x800+3200+0")));
    QVERIFY(wait_after(0, QStringLiteral("[UI] External monitor button at")));
    QVERIFY(wait_after(0, QStringLiteral("external=DUMMY1")));
    QVERIFY(wait_after(0, QStringLiteral("Updated prompt HTML")));
    QTRY_VERIFY_WITH_TIMEOUT(
        !(main_id_ = xdo({QStringLiteral("search"), QStringLiteral("--name"),
                          QStringLiteral("^Quorvelith v1\\.1\\.3 - show\\.txt$")})
                         .section('\n', 0, 0))
             .isEmpty(),
        20000);

    const int from = mark();
    click_button(QStringLiteral("External monitor button"));
    QVERIFY(wait_after(from, QStringLiteral("Sent prompt to external monitor")));
    QVERIFY(wait_after(from, QStringLiteral("send_to_external: final zoom=")));
}

void TestOutputsE2E::cleanupTestCase() {
    if (g_x) {
        g_x->plug(QStringLiteral("DUMMY2"), QStringLiteral("DUMMY1"));
    }
}

void TestOutputsE2E::outputs_read_the_same_words_while_scrolling() {
    int from = mark();
    // Three steps up from still: a show's pace.
    for (int i = 0; i < 3; ++i) {
        key_to_main(QStringLiteral("super+ctrl+alt+l"));
        QVERIFY(wait_after(from, QStringLiteral("Increased scroll speed")));
        from = mark();
    }
    const QStringList names{QStringLiteral("main"), QStringLiteral("confidence"),
                            QStringLiteral("preview")};
    const QMap<int, QList<Sample>> samples = samples_after(from, names, 60);
    QVERIFY2(samples.size() >= 60, qPrintable(QStringLiteral("%1 samples").arg(samples.size())));
    verify_same_words(samples, names);
    // The script went by: the reading line moved on through it.
    auto main_reading = [](const QList<Sample>& group) {
        for (const Sample& s : group) {
            if (s.name == QLatin1String("main")) {
                return s.reading;
            }
        }
        return -1;
    };
    const int first = main_reading(samples.first());
    const int last = main_reading(samples.last());
    QVERIFY2(last > first + 500,
             qPrintable(QStringLiteral("read from %1 to %2").arg(first).arg(last)));
    qInfo("%d samples, reading line from char %d to %d", int(samples.size()), first, last);
    verify_no_stall();
}

void TestOutputsE2E::pictures_show_each_outputs_flip() {
    int from = mark();
    key_to_main(QStringLiteral("super+ctrl+alt+k"));
    QVERIFY(wait_after(from, QStringLiteral("Stopped scrolling")));
    const QRect preview = window_geometry(QStringLiteral("^Prompt Window Mirror$"));
    QVERIFY2(preview.isValid() && QRect(0, 0, 1280, 800).contains(preview),
             qPrintable(QStringLiteral("preview at %1,%2 %3x%4")
                            .arg(preview.x())
                            .arg(preview.y())
                            .arg(preview.width())
                            .arg(preview.height())));
    QCOMPARE(window_geometry(QStringLiteral("^Quorvelith Output - confidence$")), CONFIDENCE);

    // Stopped, every output settles on its last frame: the whole desktop in
    // one picture.
    const QString path = QDir(home_.path()).filePath(QStringLiteral("outputs.png"));
    QImage shot;
    QTRY_VERIFY_WITH_TIMEOUT(g_x->screenshot(path) && !(shot = QImage(path)).isNull(), 20000);
    if (!qEnvironmentVariableIsEmpty("QV_KEEP_SCREENSHOTS")) {
        shot.save(QDir(qEnvironmentVariable("QV_KEEP_SCREENSHOTS"))
                      .filePath(QStringLiteral("outputs.png")));
    }
    const QImage glass = shot.copy(EXTERNAL);
    const QImage confidence = shot.copy(CONFIDENCE);
    const QImage laptop_preview = shot.copy(preview);
    QVERIFY2(bright_share(glass) > 0.02, "no text on the external monitor");
    QVERIFY2(bright_share(confidence) > 0.02, "no text on the confidence monitor");
    QVERIFY2(bright_share(laptop_preview) > 0.02, "no text in the laptop preview");

    // The glass mirrored: its lines line up on the right and end ragged on
    // the left. The confidence monitor and the preview unflipped: the other
    // way round.
    const EdgeShares glass_edges = edge_shares(glass);
    const EdgeShares confidence_edges = edge_shares(confidence);
    const EdgeShares preview_edges = edge_shares(laptop_preview);
    const auto describe = [](const char* name, const EdgeShares& e) {
        return QStringLiteral("%1: %2 lines, edges off their median by %3 px on the left, %4 "
                              "px on the right")
            .arg(QLatin1String(name))
            .arg(e.bands)
            .arg(e.left, 0, 'f', 1)
            .arg(e.right, 0, 'f', 1);
    };
    const QString why = describe("glass", glass_edges) + QStringLiteral("; ") +
                        describe("confidence", confidence_edges) + QStringLiteral("; ") +
                        describe("preview", preview_edges);
    for (const EdgeShares& e : {glass_edges, confidence_edges, preview_edges}) {
        QVERIFY2(e.bands >= 3, qPrintable(why));
    }
    QVERIFY2(glass_edges.right * 2 < glass_edges.left, qPrintable(why));
    QVERIFY2(confidence_edges.left * 2 < confidence_edges.right, qPrintable(why));
    QVERIFY2(preview_edges.left * 2 < preview_edges.right, qPrintable(why));
    qInfo("%s", qPrintable(why));
}

void TestOutputsE2E::unplugged_output_closes_and_returns() {
    int from = mark();
    key_to_main(QStringLiteral("super+ctrl+alt+l"));
    QVERIFY(wait_after(from, QStringLiteral("Increased scroll speed")));

    from = mark();
    QVERIFY(g_x->unplug(QStringLiteral("DUMMY2")));
    QVERIFY(
        wait_after(from, QStringLiteral("[OUTPUT] confidence: closed (screen DUMMY2 is gone)")));
    // The others go on: the prompt stays on the glass, the preview follows.
    const QStringList two{QStringLiteral("main"), QStringLiteral("preview")};
    const int after_unplug = mark();
    const QMap<int, QList<Sample>> without = samples_after(after_unplug, two, 5);
    QVERIFY(without.size() >= 5);
    verify_same_words(without, two);
    for (const QList<Sample>& group : without) {
        for (const Sample& s : group) {
            QVERIFY(s.name != QLatin1String("confidence"));
        }
    }
    QVERIFY(run_->lines().mid(from).filter(QStringLiteral("Brought prompt back")).isEmpty());
    QVERIFY(window_geometry(QStringLiteral("^Quorvelith Output - confidence$")).isNull());

    from = mark();
    QVERIFY(g_x->plug(QStringLiteral("DUMMY2"), QStringLiteral("DUMMY1")));
    QVERIFY(wait_after(from, QStringLiteral("[OUTPUT] confidence: shown on DUMMY2")));
    QRect placed;
    for (int i = 0; i < 100 && placed != CONFIDENCE; ++i) {
        placed = window_geometry(QStringLiteral("^Quorvelith Output - confidence$"));
        if (placed != CONFIDENCE) {
            run_->wait_for_line(QStringLiteral("[OUTPUT] confidence:"), 200, mark());
        }
    }
    QVERIFY2(placed == CONFIDENCE,
             qPrintable(QStringLiteral("confidence output at %1,%2 %3x%4; %5")
                            .arg(placed.x())
                            .arg(placed.y())
                            .arg(placed.width())
                            .arg(placed.height())
                            .arg(run_->lines()
                                     .mid(from)
                                     .filter(QStringLiteral("[OUTPUT] confidence:"))
                                     .join(QStringLiteral("; ")))));
    const QStringList three{QStringLiteral("main"), QStringLiteral("confidence"),
                            QStringLiteral("preview")};
    const QMap<int, QList<Sample>> back = samples_after(mark(), three, 5);
    QVERIFY(back.size() >= 5);
    verify_same_words(back, three);
    verify_no_stall();
}

int main(int argc, char** argv) {
    XorgDummy x(3);
    if (!x.ok()) {
        std::fprintf(stderr, "three-monitor desktop did not start: %s\n", qPrintable(x.error()));
        return 1;
    }
    g_x = &x;
    QCoreApplication app(argc, argv);
    TestOutputsE2E test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_outputs_e2e.moc"
