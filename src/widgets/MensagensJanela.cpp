#include "widgets/MensagensJanela.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>

namespace vorn::widgets {

using namespace platform;

namespace {

class MensagensJanela : public Messages {
public:
    void show(const QString& text, MsgKind kind, const QString& title) override
    {
        QMessageBox::Icon icon = QMessageBox::Information;
        switch (kind) {
        case MsgKind::Warning: icon = QMessageBox::Warning; break;
        case MsgKind::Critical: icon = QMessageBox::Critical; break;
        case MsgKind::Plain: icon = QMessageBox::NoIcon; break;
        case MsgKind::Question: icon = QMessageBox::Question; break;
        default: break;
        }
        run(icon, title, text, QMessageBox::Ok);
    }
    bool ask(const QString& text, const QString& title) override
    {
        return run(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    }
    void hourglass(bool on) override
    {
        if (on == busy) return;
        busy = on;
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
        if (on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    }
    bool hourglassOn() const override { return busy; }

private:
    // The box belongs to the active window and stays on top, so it never
    // opens hidden behind a topmost window; the pointer is the normal one
    // while it is open.
    int run(QMessageBox::Icon icon, const QString& title, const QString& text, QMessageBox::StandardButtons buttons)
    {
        const bool wasBusy = busy;
        if (wasBusy) hourglass(false);
        QMessageBox box(icon, title.isEmpty() ? QStringLiteral("VORN") : title, text, buttons,
                        QApplication::activeWindow());
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
        const int r = box.exec();
        if (wasBusy) hourglass(true);
        return r;
    }

    bool busy = false;
};

} // namespace

std::unique_ptr<Messages> criaMensagensJanela() { return std::make_unique<MensagensJanela>(); }

bool instalaTraducaoQt()
{
    static bool instalada = false;
    QCoreApplication* app = QCoreApplication::instance();
    if (instalada || !app) return instalada;
    // The operators' Portuguese; the Brazilian one where it is the only one
    // (the standard buttons read the same in both).
    const QString pasta = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto* traducao = new QTranslator(app);
    for (const char* nome : {"qtbase_pt_PT", "qtbase_pt", "qtbase_pt_BR"}) {
        if (traducao->load(QString::fromLatin1(nome), pasta)) {
            instalada = QCoreApplication::installTranslator(traducao);
            if (instalada) return true;
        }
    }
    delete traducao;
    return false;
}

} // namespace vorn::widgets
