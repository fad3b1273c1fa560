#pragma once
// A tab control whose tabs stand in rows of a fixed number, as the
// navigation window's eight tabs in two rows of four: one page shown at a
// time, one tab pressed.
#include <QWidget>

class QButtonGroup;
class QStackedWidget;

namespace vorn::widgets {

class Separadores : public QWidget {
    Q_OBJECT
public:
    Separadores(int porLinha, int alturaSeparadorTwips, QWidget* pai);

    // Adds a page under its tab; gives its index.
    int addTab(QWidget* pagina, const QString& texto);
    int count() const;
    int currentIndex() const;
    void setCurrentIndex(int i);
    QWidget* widget(int i) const;
    QString tabText(int i) const;

signals:
    void currentChanged(int i);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void dispoe();

    int porLinha_;
    int alturaSeparador_; // twips
    QButtonGroup* botoes_;
    QStackedWidget* paginas_;
};

} // namespace vorn::widgets
