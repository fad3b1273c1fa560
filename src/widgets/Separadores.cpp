/*
 * Builds a tab control whose tabs sit in rows of a fixed count. Each page goes into a stacked
 * widget, and its checkable button joins an exclusive group under the same index. A click on a
 * button calls setCurrentIndex, which presses that button and shows the page, signalling only on a
 * change. dispoe lays out the button rows at a fixed height and gives the pages the rest; it runs
 * after each add and each resize.
 */
#include "widgets/Separadores.h"

#include "widgets/Twips.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QStackedWidget>
#include <QToolButton>

namespace vorn::widgets {

Separadores::Separadores(int porLinha, int alturaSeparadorTwips, QWidget* pai)
    : QWidget(pai),
      porLinha_(porLinha),
      alturaSeparador_(alturaSeparadorTwips),
      botoes_(new QButtonGroup(this)),
      paginas_(new QStackedWidget(this))
{
    paginas_->setFrameShape(QFrame::StyledPanel);
    botoes_->setExclusive(true);
    connect(botoes_, &QButtonGroup::idClicked, this, [this](int i) { setCurrentIndex(i); });
}

int Separadores::addTab(QWidget* pagina, const QString& texto)
{
    auto* b = new QToolButton(this);
    b->setText(texto);
    b->setCheckable(true);
    b->setAutoRaise(false);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    const int i = paginas_->addWidget(pagina);
    botoes_->addButton(b, i);
    // The stack already shows its first page, so only that button needs pressing, and no signal is
    // sent.
    if (i == 0) b->setChecked(true);
    dispoe();
    return i;
}

int Separadores::count() const { return paginas_->count(); }

int Separadores::currentIndex() const { return paginas_->currentIndex(); }

void Separadores::setCurrentIndex(int i)
{
    if (i < 0 || i >= count()) return;
    // The button is pressed before the early return, so a call from code keeps the buttons in step
    // with the page.
    botoes_->button(i)->setChecked(true);
    if (i == currentIndex()) return;
    paginas_->setCurrentIndex(i);
    emit currentChanged(i);
}

QWidget* Separadores::widget(int i) const { return paginas_->widget(i); }

QString Separadores::tabText(int i) const
{
    const QAbstractButton* b = botoes_->button(i);
    return b ? b->text() : QString();
}

void Separadores::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    dispoe();
}

void Separadores::dispoe()
{
    const int n = count();
    // Rounds up: 5 tabs at 4 per row give 2 rows.
    const int linhas = (n + porLinha_ - 1) / porLinha_;
    const int altura = widgets::twipsToPixels(alturaSeparador_);
    for (int i = 0; i < n; ++i) {
        const int coluna = i % porLinha_, linha = i / porLinha_;
        // Edges come from whole products, so with width 401 and 4 per row they fall at 0, 100,
        // 200, 300, 401 and leave no gap.
        const int x0 = width() * coluna / porLinha_, x1 = width() * (coluna + 1) / porLinha_;
        botoes_->button(i)->setGeometry(x0, linha * altura, x1 - x0, altura);
    }
    paginas_->setGeometry(0, linhas * altura, width(), std::max(0, height() - linhas * altura));
}

} // namespace vorn::widgets
