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
    explicit DocLinkDialog(QWidget* parent);

    std::optional<DocRef> doc() const;
    QLineEdit* link_edit() const { return edit_; }

private:
    QLineEdit* edit_;
    QLabel* hint_;
    QPushButton* connect_button_;
};

} // namespace qv
