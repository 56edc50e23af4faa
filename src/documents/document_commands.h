#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace qv {

class AppServices;
class EditorPair;

// The document commands of the File menu that act on the whole script:
// New, Close, clearing, and the save question that guards them.
class DocumentCommands : public QObject {
    Q_OBJECT
public:
    // `window` asks the questions and shows the document's title.
    DocumentCommands(EditorPair* editors, AppServices* services, QWidget* window,
                     QObject* parent = nullptr);

    enum class SaveAnswer { NotModified, Saved, SaveAbandoned, Discarded, Cancelled };

    // Asks "Save Changes" with the given question when the editor's document
    // is modified; Yes runs on_save (SaveAbandoned when the document is still
    // modified afterwards).
    SaveAnswer ask_to_save(const QString& question);

    // The Save command. Returns true when the document was written.
    bool on_save();

    void clear_document();
    void on_close_document();
    void on_new();

    // The question box; tests substitute an answer.
    std::function<int(const QString& title, const QString& text)> ask;

    // The open document's file and the format it is saved in.
    std::optional<QString> current_file_path;
    QString save_format = QStringLiteral("html");

private:
    EditorPair* editors_;
    AppServices* services_;
    QWidget* window_;
};

} // namespace qv
