#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace qv {

class TeleprompterApp;

// The document commands of the File menu that act on the whole script:
// New, Close, clearing, and the save question that guards them.
class DocumentCommands : public QObject {
    Q_OBJECT
public:
    explicit DocumentCommands(TeleprompterApp* app);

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

private:
    TeleprompterApp* app_;
};

} // namespace qv
