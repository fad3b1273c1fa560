// The lookout-post frame: the detection list with its triangulation, the
// post picker with its bearing range, and the best second observers (posts
// or zone) in the list "Os melhores PV:".
#include "app/Deteccoes.h"
#include "app/Globais.h"
#include "app/MainWindow.h"
#include "app/PainelJanela.h"
#include "app/Programa.h"
#include "geo/CodigoPV.h"
#include "geo/PostosVigia.h"
#include "geo/Triangulacao.h"
#include "platform/Database.h"
#include "platform/Falhas.h"
#include "platform/Messages.h"
#include "platform/NumText.h"
#include "sightings/ListaMelhores.h"
#include "sightings/MelhoresPV.h"
#include "sightings/TabelaRumos.h"
#include "widgets/ListHelpers.h"
#include "widgets/Twips.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QEvent>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QSqlQuery>
#include <QTreeView>
#include <QTreeWidget>
#include <cmath>

namespace vorn::app {

using namespace widgets;

using Janela = CartLocalizacaoOcorrencias_light;

namespace {

using platform::messages;
using platform::MsgKind;

const QString MSG_SEM_POSTO = QStringLiteral("Tem de seleccionar um posto de vigia!...");
const QString MSG_SEM_RUMO = QStringLiteral(" Tem de introduzir um rumo!...");
const QString MSG_SEM_REGISTO = QStringLiteral("Tem de seleccionar um registo!...");

// Error numbers that the lookout-post handlers pass over while the pointer
// is the normal one (a query expression refused, an object not set).
constexpr int ERRO_EXPRESSAO = 3075;
constexpr int ERRO_OBJECTO = 91;

// The failure rule of the post picker and of the analyses: shown, unless
// one of the two numbers above arrives under the normal pointer.
void regraErro(const std::exception& e)
{
    if (!messages().hourglassOn())
        if (const auto* db = dynamic_cast<const platform::DbError*>(&e))
            if (db->numero == ERRO_EXPRESSAO || db->numero == ERRO_OBJECTO) return;
    platform::mostraFalha(e);
}

// LVDeteccoes as the triangulation reads it.
class ListaDaJanela : public CodigoPV::ListaDeteccoes {
public:
    explicit ListaDaJanela(QTreeWidget* lista) : lista_(lista) {}
    int quantos() const override { return numeroDeteccoes(lista_); }
    QString posto(int i) const override { return deteccao(lista_, i).value_or(Deteccao{}).posto; }
    QString rumo(int i) const override { return deteccao(lista_, i).value_or(Deteccao{}).rumo; }
    int seleccionada() const override { return deteccaoSeleccionada(lista_); }
    void remove(int i) override { removeDeteccao(lista_, i); }

private:
    QTreeWidget* lista_;
};

// The post of the code, read through a fresh opening of the lookout-post
// connection; throws when a position field holds no number.
std::optional<CodigoPV::PostoVigia> lePosto(Globais& g, const QString& indicativo)
{
    return CodigoPV::PostosVigiaBD(g.reabrePostos()).procura(indicativo);
}

// Told when those posts change, not at every analysis.
void avisaPostosSemPosicao(const QStringList& postos)
{
    const QString aviso = QStringLiteral("Postos de vigia sem posição na base de dados, deixados de fora: %1 !...");
    if (messages().rowsChanged(aviso, postos) && !postos.isEmpty())
        messages().show(aviso.arg(postos.join(QStringLiteral(", "))), MsgKind::Plain);
}

// The bearing and the km from the cached post to the place, into TxtRumo and txtDist.
void rumoParaLocal(Janela& j, double x, double y)
{
    j.TxtRumo->setText(numText(CodigoPV::calculaRumo(j.xPostoVigia, j.yPostoVigia, x, y)));
    const double dx = j.xPostoVigia - x, dy = j.yPostoVigia - y;
    j.txtDist->setText(sightings::textoKm(std::sqrt(dx * dx + dy * dy) / 1000));
}

void guardaPosto(Janela& j, const CodigoPV::Posicao& p)
{
    j.xPostoVigia = roundHalfEven32(p.x);
    j.yPostoVigia = roundHalfEven32(p.y);
}

int indiceEdicao(const Janela& j)
{
    bool ok = false;
    const int n = j.Command18->property("Tag").toString().toInt(&ok);
    return ok && n >= 1 && n <= numeroDeteccoes(j.LVDeteccoes) ? n : 0;
}

void mudaEdicao(Janela& j, int numero)
{
    j.Command18->setText(numero ? QStringLiteral("Editar") : QStringLiteral("Adicionar"));
    j.Command18->setProperty("Tag", numero ? QString::number(numero) : QString());
}

// Everything a click of "Adicionar" may change, to be put back whole.
struct EstadoDeteccoes {
    std::vector<Deteccao> lista;
    int seleccionada = 0;
    place::Localizacao painel;
    QString rumo, distancia, legenda, tag;

    static EstadoDeteccoes de(const Janela& j)
    {
        return {deteccoes(j.LVDeteccoes),
                deteccaoSeleccionada(j.LVDeteccoes),
                place::lePainel(j),
                j.TxtRumo->text(),
                j.txtDist->text(),
                j.Command18->text(),
                j.Command18->property("Tag").toString()};
    }

    void repoeLista(Janela& j, int seleccao) const
    {
        limpaDeteccoes(j.LVDeteccoes);
        for (const Deteccao& d : lista) acrescentaDeteccao(j.LVDeteccoes, d);
        seleccionaDeteccao(j.LVDeteccoes, seleccao);
    }

    void repoe(Janela& j) const
    {
        repoeLista(j, seleccionada);
        place::escrevePainel(j, painel);
        j.TxtRumo->setText(rumo);
        j.txtDist->setText(distancia);
        j.Command18->setText(legenda);
        j.Command18->setProperty("Tag", tag);
    }
};

// The trapped failure of an add or replace: number, a blank, description.
QString textoFalhaDeteccao(const std::exception& e)
{
    if (const auto* db = dynamic_cast<const platform::DbError*>(&e)) return db->texto(QStringLiteral(" "));
    return platform::textoFalha(e).replace(QStringLiteral(" - "), QStringLiteral(" "));
}

// Two or more detections: their crossing fills the panel. False when a pair
// of sight lines does not meet (the selected row is then gone).
bool triangula(Janela& j)
{
    if (numeroDeteccoes(j.LVDeteccoes) < 2) return true;
    const platform::AccaoOperador accao;
    ListaDaJanela lista(j.LVDeteccoes);
    Globais& g = j.programa().globais;
    CodigoPV::PostosVigiaBD postos(g.reabrePostos());
    double x = 0, y = 0;
    if (!CodigoPV::triangulaVisadas(lista, postos, x, y)) return false;
    if (x > 0 && y > 0) place::preencheLocalizacao(j, x, y, g.fontesLocal(g.reabreToponimia()), false);
    return true;
}

// ---- the detection operations

// "Limpar": the input back to a new detection.
void Command24_Click(Janela& j)
{
    j.TxtRumo->clear();
    j.txtDist->clear();
    j.DTPDHPvigia->setDateTime(QDateTime::currentDateTime());
    mudaEdicao(j, 0);
}

void CmbPvigia_Click(Janela& j);

// "Adicionar" / "Editar".
void Command18_Click(Janela& j)
{
    platform::Hourglass ampulheta;
    const QString posto = j.CmbPvigia->currentText();
    if (!posto.isEmpty() && j.CmbPvigia->findText(posto, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0) return;
    // A listed post is replaced, never added twice; the index is kept only
    // once the click is accepted.
    int indice = indiceEdicao(j);
    if (const int n = procuraPosto(j.LVDeteccoes, posto)) indice = n;
    if (posto.isEmpty()) {
        messages().show(MSG_SEM_POSTO, MsgKind::Critical);
        return;
    }
    const QString rumo = j.TxtRumo->text();
    const std::optional<double> valor = leadingNumberInRange(rumo);
    if (!startsWithNumber(rumo) || !valor || *valor < 0 || *valor > 360) {
        messages().show(MSG_SEM_RUMO, MsgKind::Plain);
        return;
    }

    const EstadoDeteccoes antes = EstadoDeteccoes::de(j);
    try {
        const Deteccao d{posto, rumo, textoDataHora(j.DTPDHPvigia->dateTime())};
        if (indice) {
            escreveDeteccao(j.LVDeteccoes, indice, d);
            Command24_Click(j);
        } else {
            acrescentaDeteccao(j.LVDeteccoes, d);
        }
        // A replaced detection whose new line meets no other keeps its former values.
        if (!triangula(j) && indice) antes.repoeLista(j, indice);
    } catch (const std::exception& e) {
        antes.repoe(j);
        messages().show(textoFalhaDeteccao(e), MsgKind::Plain);
        return;
    }
    j.Command1_Click();
    j.DTPDHPvigia->setDateTime(QDateTime::currentDateTime());
    // The next post typed replaces the last one.
    j.CmbPvigia->setFocus();
    if (QLineEdit* le = j.CmbPvigia->lineEdit()) le->selectAll();
}

// A row click: the detection goes into the input for editing.
void LVDeteccoes_ItemClick(Janela& j, QTreeWidgetItem* item)
{
    const int numero = j.LVDeteccoes->indexOfTopLevelItem(item) + 1;
    const auto d = deteccao(j.LVDeteccoes, numero);
    if (!d) return;
    {
        // The row's own code, not a longer one that the type-ahead would find.
        const QSignalBlocker bloqueio(j.CmbPvigia);
        j.CmbPvigia->setEditText(d->posto);
    }
    j.TxtRumo->setText(d->rumo);
    const QDateTime dh = leDataHora(d->dataHora);
    if (dh.isValid()) j.DTPDHPvigia->setDateTime(dh);
    mudaEdicao(j, numero);
    CmbPvigia_Click(j);
}

// "Eliminar Registo".
void Command25_Click(Janela& j)
{
    const int seleccionada = deteccaoSeleccionada(j.LVDeteccoes);
    if (!seleccionada) {
        messages().show(MSG_SEM_REGISTO, MsgKind::Plain);
        return;
    }
    removeDeteccao(j.LVDeteccoes, seleccionada);
    try {
        // Lines that no longer meet locate nothing.
        if (numeroDeteccoes(j.LVDeteccoes) < 2 || !triangula(j)) place::limpaLocalizacao(j, true);
    } catch (const std::exception& e) {
        place::limpaLocalizacao(j, true);
        platform::mostraFalha(e);
    }
    Command24_Click(j);
    j.Command1_Click();
}

// "Limpar Lista".
void Command19_Click(Janela& j)
{
    limpaDeteccoes(j.LVDeteccoes);
    place::limpaLocalizacao(j, true);
    Command24_Click(j);
    j.Command1_Click();
}

// ---- the post picker

// The chosen post: the bearing and km to the located place, or, with one
// detection and no place, the range of its bearings that cross the
// detection's sight line. A code that names no post shows nothing.
void CmbPvigia_Click(Janela& j)
{
    j.LMMax->hide();
    j.LMMin->hide();
    j.Line1->hide();
    std::optional<CodigoPV::Posicao> escolhido;
    try {
        if (const auto p = lePosto(j.programa().globais, j.CmbPvigia->currentText())) escolhido = p->posicao();
    } catch (const std::exception& e) {
        regraErro(e);
    }
    if (!escolhido) return;
    guardaPosto(j, *escolhido);

    if (const auto local = j.localLocalizado()) {
        rumoParaLocal(j, local->first, local->second);
        return;
    }
    if (numeroDeteccoes(j.LVDeteccoes) != 1) return;
    j.LMMax->show();
    j.LMMin->show();
    j.Line1->show();
    j.LMMin->clear();
    j.LMMax->clear();
    const Deteccao primeira = *deteccao(j.LVDeteccoes, 1);
    std::optional<CodigoPV::Posicao> detector;
    try {
        if (const auto p = lePosto(j.programa().globais, primeira.posto)) detector = p->posicao();
    } catch (const std::exception& e) {
        regraErro(e);
        return;
    }
    // This runs at every key typed in the combo: a detecting post without a
    // position is told once, not at each key.
    static const char* const avisado = "vornPostoSemPosicao";
    if (!detector) {
        if (j.property(avisado).toString() != primeira.posto)
            messages().show(CodigoPV::msgPostoDesconhecido(primeira.posto), MsgKind::Plain);
        j.setProperty(avisado, primeira.posto);
        j.TxtRumo->clear();
        return;
    }
    j.setProperty(avisado, QVariant());
    sightings::TabelaRumos t{};
    sightings::preencheTabelaRumos(t, j.xPostoVigia, j.yPostoVigia, roundHalfEven32(detector->x),
                                   roundHalfEven32(detector->y), primeira.rumo);
    const auto despeja = [&t](const QString& nome) {
        try {
            sightings::despejoTabelaRumos(nome, t);
        } catch (const std::exception& e) {
            regraErro(e);
        }
    };
    despeja(QStringLiteral("lixo.txt"));
    const sightings::IntervaloRumos r = sightings::calculaIntervaloRumos(t);
    if (const auto baixo = r.extremoBaixo()) j.LMMin->setText(sightings::textoExtremo(t, *baixo));
    if (const auto alto = r.extremoAlto(t)) j.LMMax->setText(sightings::textoExtremo(t, *alto));
    j.TxtRumo->clear();
    despeja(QStringLiteral("lixo2.txt"));
}

// Enter in the combo moves to the bearing; Enter in the bearing box moves to
// "Adicionar" when the bearing is above 0, and Enter there adds. The bearing
// box, when it takes the focus, has its text selected whole, so that what
// the operator types replaces it; leaving it writes its value as a number
// from 0 to 360.
class TeclasDeteccoes : public QObject {
public:
    explicit TeclasDeteccoes(Janela& j) : QObject(&j), j_(j) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::KeyPress: {
            const int tecla = static_cast<QKeyEvent*>(e)->key();
            if (tecla != Qt::Key_Return && tecla != Qt::Key_Enter) break;
            if (o == j_.Command18) {
                j_.Command18->click();
                return true;
            }
            if (o == j_.TxtRumo) {
                if (leadingNumber(j_.TxtRumo->text()) > 0) j_.Command18->setFocus();
            } else {
                j_.TxtRumo->setFocus();
            }
            break;
        }
        case QEvent::FocusIn:
            if (o == j_.TxtRumo) {
                j_.TxtRumo->selectAll();
                // The click that gave the focus places the cursor: the
                // selection is made again when the button is let go.
                seleccionaAoLargar_ = static_cast<QFocusEvent*>(e)->reason() == Qt::MouseFocusReason;
            }
            break;
        case QEvent::MouseButtonRelease:
            if (o == j_.TxtRumo && seleccionaAoLargar_) {
                seleccionaAoLargar_ = false;
                // A drag over the text keeps the part it selected.
                if (!j_.TxtRumo->hasSelectedText()) j_.TxtRumo->selectAll();
            }
            break;
        case QEvent::FocusOut:
            if (o == j_.TxtRumo) {
                seleccionaAoLargar_ = false;
                // A number beyond the range of a double is beyond 360 or below 0.
                const QString escrito = j_.TxtRumo->text();
                const double v = leadingNumberInRange(escrito).value_or(
                    escrito.trimmed().startsWith(QLatin1Char('-')) ? -1.0 : 361.0);
                const QString texto = v < 0 ? QStringLiteral("0") : v > 360 ? QStringLiteral("360") : numText(v);
                if (texto != j_.TxtRumo->text()) j_.TxtRumo->setText(texto);
            }
            break;
        default: break;
        }
        return QObject::eventFilter(o, e);
    }

private:
    Janela& j_;
    bool seleccionaAoLargar_ = false;
};

// ---- the best second observers

sightings::ListaMelhores* modelo(const Janela& j)
{
    return static_cast<sightings::ListaMelhores*>(j.LVBestPV->model());
}

void preencheLista(Janela& j, const std::vector<sightings::Coluna>& colunas, std::vector<sightings::LinhaLista> linhas)
{
    QHeaderView* h = j.LVBestPV->header();
    // Most columns share one width: only the others are sized one by one.
    const int comum = colunas.size() > 9 ? colunas.back().largura : colunas.front().largura;
    h->setDefaultSectionSize(widgets::twipsToPixels(comum));
    modelo(j)->preenche(colunas, std::move(linhas));
    for (int c = 0; c < static_cast<int>(colunas.size()); ++c)
        if (colunas[static_cast<std::size_t>(c)].largura != comum)
            h->resizeSection(c, widgets::twipsToPixels(colunas[static_cast<std::size_t>(c)].largura));
}

enum class Analise { Postos, Zona };

// CmdBestPV (the lookout posts) and CmdBestZone (the grid of points): the
// window widens and the list is rebuilt, or the window narrows.
void analisa(Janela& j, Analise qual)
{
    // A click that arrives while the window repaints does nothing.
    if (j.analiseEmCurso) return;
    j.analiseEmCurso = true;
    const auto fim = qScopeGuard([&j] { j.analiseEmCurso = false; });
    if (!j.alternaLarguraMelhores()) return;
    QCoreApplication::processEvents();

    if (numeroDeteccoes(j.LVDeteccoes) == 0) return;
    const Deteccao primeira = *deteccao(j.LVDeteccoes, 1);
    std::optional<CodigoPV::Posicao> detector;
    QSqlDatabase bd;
    bool lido = false;
    try {
        bd = j.programa().globais.reabrePostos();
        if (const auto p = CodigoPV::PostosVigiaBD(bd).procura(primeira.posto)) detector = p->posicao();
        lido = true;
    } catch (const std::exception& e) {
        regraErro(e);
    }

    platform::Hourglass ampulheta;
    const auto& colunas = qual == Analise::Postos ? sightings::colunasMelhoresPV() : sightings::colunasMelhorZona();
    preencheLista(j, colunas, {});
    if (!lido) return;
    if (!detector) {
        // Nothing can be rated around a post of unknown position.
        messages().show(CodigoPV::msgPostoDesconhecido(primeira.posto), MsgKind::Plain);
        return;
    }
    guardaPosto(j, *detector);
    if (const auto local = j.localLocalizado()) {
        // The bearing from the detecting post, shown beside that post's code
        // and without another post's range.
        j.LMMax->hide();
        j.LMMin->hide();
        j.Line1->hide();
        {
            const QSignalBlocker bloqueio(j.CmbPvigia);
            j.CmbPvigia->setEditText(primeira.posto);
        }
        rumoParaLocal(j, local->first, local->second);
        return;
    }
    if (numeroDeteccoes(j.LVDeteccoes) != 1) return;

    const sightings::PrimeiraDeteccao d{detector->x, detector->y, primeira.rumo};
    try {
        if (qual == Analise::Zona) {
            preencheLista(j, colunas, sightings::melhorZona(d));
        } else {
            const std::vector<CodigoPV::PostoVigia> postos = CodigoPV::PostosVigiaBD(bd).todos();
            QStringList semPosicao;
            for (const CodigoPV::PostoVigia& p : postos)
                if (!p.posicao()) semPosicao << p.indicativo;
            avisaPostosSemPosicao(semPosicao);
            sightings::MelhoresPV r = sightings::melhoresPV(d, postos, j.CmbPvigia->currentText());
            preencheLista(j, colunas, std::move(r.linhas));
            if (r.despejo) sightings::despejoTabelaRumos(QStringLiteral("lixo3.txt"), *r.despejo);
        }
    } catch (const std::exception& e) {
        regraErro(e);
    }
    j.TxtRumo->clear();
}

// A click on a row of the list: its code (or point label) into the combo.
void LVBestPV_ItemClick(Janela& j, const QModelIndex& indice)
{
    {
        const QSignalBlocker bloqueio(j.CmbPvigia);
        j.CmbPvigia->setEditText(modelo(j)->texto(indice.row(), 0));
    }
    CmbPvigia_Click(j);
}

} // namespace

void Janela::ligaDeteccoes()
{
    connect(Command18, &QPushButton::clicked, this, [this] { Command18_Click(*this); });
    connect(Command24, &QPushButton::clicked, this, [this] { Command24_Click(*this); });
    connect(Command25, &QPushButton::clicked, this, [this] { Command25_Click(*this); });
    connect(Command19, &QPushButton::clicked, this, [this] { Command19_Click(*this); });
    connect(LVDeteccoes, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { LVDeteccoes_ItemClick(*this, item); });

    auto* teclas = new TeclasDeteccoes(*this);
    TxtRumo->installEventFilter(teclas);
    Command18->installEventFilter(teclas);
    CmbPvigia->installEventFilter(teclas);
    if (QLineEdit* le = CmbPvigia->lineEdit()) le->installEventFilter(teclas);

    // Every change of the combo's text, typed or picked from its list, runs
    // the post's Click once, after the type-ahead (whose own change of the
    // text comes first).
    connect(CmbPvigia, &QComboBox::editTextChanged, this, [this](const QString& texto) {
        if (texto == CmbPvigia->currentText()) CmbPvigia_Click(*this);
    });

    LVBestPV->setModel(new sightings::ListaMelhores(LVBestPV));
    LVBestPV->header()->setSectionsClickable(true);
    connect(LVBestPV->header(), &QHeaderView::sectionClicked, this,
            [this](int coluna) { ordenaColunaLista(LVBestPV, coluna); });
    connect(LVBestPV, &QTreeView::clicked, this, [this](const QModelIndex& i) { LVBestPV_ItemClick(*this, i); });
    connect(CmdBestPV, &QPushButton::clicked, this, [this] { analisa(*this, Analise::Postos); });
    connect(CmdBestZone, &QPushButton::clicked, this, [this] { analisa(*this, Analise::Zona); });
    connect(Command5, &QPushButton::clicked, this, [this] { exportaListaExcel(LVBestPV->model()); });
    connect(Command6, &QPushButton::clicked, this, [this] { exportaListaTexto(LVBestPV->model(), true); });
}

} // namespace vorn::app
