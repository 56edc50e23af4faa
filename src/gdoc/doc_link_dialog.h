#pragma once

#include "gdoc/google_doc_fetcher.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qv {

// Asks for the link of the Google Doc to connect. Opened with open(); the
// Connect button is enabled only for a text that names a document.
class DocLinkDialog : public QDialog {
    Q_OBJECT
public:
    // `picker_unavailable`: why Google's file picker cannot be offered
    // (empty: it can).
    DocLinkDialog(QWidget* parent, const QString& picker_unavailable);

    std::optional<DocRef> doc() const;
    // The user asked to choose the document in Google's file picker instead.
    bool picker_requested() const { return picker_requested_; }
    QLineEdit* link_edit() const { return edit_; }

private:
    QLineEdit* edit_;
    QLabel* hint_;
    QPushButton* connect_button_;
    bool picker_requested_ = false;
};

} // namespace qv
