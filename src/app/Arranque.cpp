#include "app/Arranque.h"

#include "app/Globais.h"
#include "app/MainWindow.h"
#include "app/Programa.h"
#include "geo/LimitesAdmin.h"
#include "place/Aquecimento.h"
#include "place/ReparaTabelas.h"
#include "platform/AccessImport.h"
#include "platform/Configuracao.h"
#include "platform/Database.h"
#include "platform/Falhas.h"
#include "platform/Messages.h"
#include "platform/NumText.h"
#include "platform/Regional.h"
#include "widgets/Janelas.h"
#include "widgets/ListHelpers.h"
#include "widgets/MensagensJanela.h"
#include "widgets/Twips.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QVersionNumber>

#include <algorithm>
#include <optional>

namespace vorn::app {

using namespace widgets;

namespace {

using platform::DbError;
using platform::MsgKind;

// Run-time error numbers of the conversions.
constexpr int ERRO_TIPOS_INCOMPATIVEIS = 13;
constexpr int ERRO_CAPACIDADE_EXCEDIDA = 6;

const QString ficheiroLocal = QStringLiteral("VORN_Files.mdb");

QLabel* rotulo(QWidget* pai, const QString& texto, const QRect& twips, const QColor& cor)
{
    auto* l = new QLabel(texto, pai);
    l->setAttribute(Qt::WA_TranslucentBackground);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, cor);
    l->setPalette(p);
    widgets::setGeometryTwips(l, twips);
    return l;
}

QFont letra(const char* familia, double pontos, bool negrito)
{
    QFont f(QString::fromLatin1(familia));
    f.setPointSizeF(pontos);
    f.setBold(negrito);
    return f;
}

// The radius keys, their defaults and their targets.
struct Raio {
    const char* chave;
    std::int32_t omissao;
    std::int32_t* destino;
};

// A boundary layer of the start-up.
struct Camada {
    LimitesAdmin*& variavel;
    const char* tabela;
    const char* id;
    const char* mensagem;
};

// While it lives, an Access file imported on this thread is told on the
// status line, and the splash is kept painted while the import runs.
class AvisoNoEstado {
public:
    explicit AvisoNoEstado(QLabel* estado)
    {
        platform::setAvisoImportacao(
            {[this, estado](const QString& access) {
                 const QString texto =
                     QStringLiteral("A importar o ficheiro Access \"%1\"...Aguarde!").arg(QFileInfo(access).fileName());
                 if (estado->text() != texto) {
                     if (anterior_.isNull()) anterior_ = estado->text();
                     estado->setText(texto);
                 }
                 QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
             },
             [this, estado] {
                 if (!anterior_.isNull()) estado->setText(anterior_);
                 anterior_ = QString();
             }});
    }
    ~AvisoNoEstado() { platform::setAvisoImportacao({}); }
    AvisoNoEstado(const AvisoNoEstado&) = delete;
    AvisoNoEstado& operator=(const AvisoNoEstado&) = delete;

private:
    QString anterior_;
};

} // namespace

void Dither(QWidget* janela)
{
    if (!janela) return;
    const QSize tamanho = janela->size().isEmpty() ? QSize(1, 151) : janela->size();
    QPixmap fundo(tamanho);
    QPainter p(&fundo);
    const double banda = tamanho.height() / 151.0;
    for (int i = 0; i <= 150; ++i) {
        // Band i fills the i-th of 151 equal strips, top to bottom.
        const int topo = static_cast<int>(i * banda);
        const int baixo = static_cast<int>((i + 1) * banda);
        p.fillRect(QRect(0, topo, tamanho.width(), std::max(1, baixo - topo)), QColor(0, 0, 250 - i));
    }
    p.end();
    QPalette pal = janela->palette();
    pal.setBrush(QPalette::Window, QBrush(fundo));
    janela->setPalette(pal);
    janela->setAutoFillBackground(true);
}

QString textoVersao(int revisao)
{
    return QStringLiteral("Versão ") + QStringLiteral("5.05") + u'.' + QString::number(revisao)
           + QStringLiteral("  de : ") + QStringLiteral("28-01-2016");
}

Arranque::Arranque(Programa& programa, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), programa_(programa)
{
    setFixedSize(widgets::twipsToPixels(LARGURA), widgets::twipsToPixels(ALTURA));
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(192, 192, 255));
    p.setColor(QPalette::WindowText, QColor(0, 0, 192));
    setPalette(p);
    setAutoFillBackground(true);
    setWindowTitle(QStringLiteral("VORN"));

    Label1 = rotulo(this, QStringLiteral("VORN"), {30, 90, 4125, 825}, Qt::white);
    Label1->setFont(letra("Arial", 30, true));
    Label2 = rotulo(this, QStringLiteral("VORN"), {0, 750, 0, 0}, QColor(0, 128, 0));
    Label2->setFont(letra("Verdana", 32.25, true));
    Label2->adjustSize();
    Label4 = rotulo(this, QString(), {1920, 480, 2535, 825}, Qt::white);
    Label4->setFont(letra("Arial", 30, true));
    Label3 = rotulo(this, QStringLiteral("Localização de ocorrências"), {180, 2580, 3615, 315}, QColor(192, 192, 192));
    Label6 =
        rotulo(this, QStringLiteral("Centros de detecção e prevenção"), {120, 2310, 3615, 315}, QColor(192, 192, 192));
    Image2 = new QLabel(this);
    widgets::setGeometryTwips(Image2, 3180, 1560, 720, 720);
    Label5 = rotulo(this, QStringLiteral("Versão"), {180, 1590, 2535, 255},
                    QApplication::palette().color(QPalette::HighlightedText));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setRange(1, 100);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->hide();
    widgets::setGeometryTwips(ProgressBar1, 150, 1860, 2805, 195);
    LabelStatus = rotulo(this, QString(), {90, 2100, 3315, 195}, QColor(255, 224, 192));
    Command1 = new QPushButton(QStringLiteral("Ok"), this);
    widgets::setGeometryTwips(Command1, 2250, 3120, 870, 285);
    Command1->hide();
    connect(Command1, &QPushButton::clicked, this, &Arranque::Command1_Click);

    Timer1 = new QTimer(this);
    Timer1->setInterval(500);
    // The time since the splash was shown, measured to the millisecond.
    connect(Timer1, &QTimer::timeout, this, [this] { msDecorridos = decorrido(); });
    Timer1->start();

    // Centred on the screen.
    if (QScreen* ecra = QGuiApplication::primaryScreen()) move(ecra->availableGeometry().center() - rect().center());
}

Arranque::~Arranque() = default;

void Arranque::paintEvent(QPaintEvent* e)
{
    QWidget::paintEvent(e);
    pintado_ = true;
}

void Arranque::progresso(int valor)
{
    ProgressBar1->setValue(valor);
    if (isVisible()) ProgressBar1->repaint();
}

void Arranque::erro(int numero, const QString& descricao)
{
    // The start-up's form: number and description joined by "-".
    platform::messages().show(QString::number(numero) + u'-' + descricao, MsgKind::Plain);
}

void Arranque::termina(Desfecho d, int codigo)
{
    desfecho_ = d;
    if (QGuiApplication* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        app->setQuitOnLastWindowClosed(true);
    emit terminado();
    if (terminaAplicacao_)
        terminaAplicacao_(codigo);
    else if (d != Desfecho::JanelaPrincipal)
        QCoreApplication::exit(codigo);
}

void Arranque::falhaFatal(const QString& texto, Desfecho d)
{
    platform::messages().show(texto, MsgKind::Critical);
    platform::messages().hourglass(false);
    hide();
    termina(d, 1);
}

void Arranque::carrega()
{
    if (iniciado || carregado_) return;
    carregado_ = true;
    msDecorridos = 0;
    // Qt's own texts (the standard buttons of the boxes) in Portuguese.
    widgets::instalaTraducaoQt();
    // The splash closes before the main window opens: that must not end the
    // program.
    if (QGuiApplication* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        app->setQuitOnLastWindowClosed(false);

    // The splash with its status line, version and progress bar.
    show();
    Dither(this);
    Command1->setEnabled(false);
    ProgressBar1->setRange(1, 100);
    ProgressBar1->setVisible(true);
    platform::messages().hourglass(true);
    LabelStatus->setText(QStringLiteral("A inicializar...Aguarde!"));
    {
        const QVersionNumber v = QVersionNumber::fromString(QCoreApplication::applicationVersion());
        Label5->setText(textoVersao(v.segmentCount() >= 4 ? v.segmentAt(3) : 0));
    }
    repaint();
    // The minimum time counts from the splash's first painting, which comes
    // once the window system has put the window on the screen.
    {
        QElapsedTimer espera;
        espera.start();
        while (!pintado_ && espera.elapsed() < 500) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            if (!pintado_) QThread::msleep(1);
        }
    }
    mostrado_.start();

    const QString pasta = platform::programFolder();
    Globais& g = programa_.globais;

    // The program folder and the local database: without them nothing of the
    // start-up can work, so their failure is told once and ends the program.
    {
        const QFileInfo fi(pasta);
        QString falha;
        if (!fi.exists())
            falha = QStringLiteral("A pasta do programa \"%1\" não existe.");
        else if (!fi.isDir())
            falha = QStringLiteral("A pasta do programa \"%1\" não é uma pasta.");
        else if (!fi.isReadable() || !fi.isExecutable())
            falha = QStringLiteral("A pasta do programa \"%1\" não pode ser lida.");
        if (!falha.isEmpty()) {
            falhaFatal(falha.arg(QDir::toNativeSeparators(pasta)), Desfecho::SemBaseLocal);
            return;
        }
    }
    // The databases below may be Access files, imported on first open.
    std::optional<AvisoNoEstado> avisoImportacao(std::in_place, LabelStatus);
    try {
        g.bdConfiguracao = platform::openDatabase(QDir(pasta).filePath(ficheiroLocal));
        platform::query(g.bdConfiguracao, QStringLiteral("select nome, caminho from fileloc limit 1"));
    } catch (const DbError& e) {
        QString porque = e.descricao;
        if (!porque.isEmpty()) porque[0] = porque[0].toLower();
        falhaFatal(QString::number(e.numero) + u'-'
                       + QStringLiteral("A base de dados local \"%1\" não pode ser usada: %2")
                             .arg(QDir::toNativeSeparators(QDir(pasta).filePath(ficheiroLocal)), porque),
                   Desfecho::SemBaseLocal);
        return;
    }

    // Radii; a missing row is added with its default.
    const Raio raios[] = {
        {"Raio1", platform::RAIO1_OMISSAO, &g.raioKm1},
        {"Raio2", platform::RAIO2_OMISSAO, &g.raioKm2},
        {"Raio3", platform::RAIO3_OMISSAO, &g.raioKm3},
    };
    for (const Raio& r : raios) {
        const QString chave = QString::fromLatin1(r.chave);
        std::optional<QString> valor;
        try {
            valor = platform::leConfiguracao(g.bdConfiguracao, chave);
        } catch (const DbError& e) {
            erro(e.numero, e.descricao);
            *r.destino = r.omissao;
            continue;
        }
        if (!valor) {
            *r.destino = r.omissao;
            try {
                platform::acrescentaConfiguracao(g.bdConfiguracao, chave, QString::number(r.omissao));
            } catch (const DbError& e) {
                erro(e.numero, e.descricao);
            }
        } else if (valor->isNull()) {
            *r.destino = r.omissao;
        } else {
            const std::optional<double> numero = wholeNumber(*valor);
            if (!numero) {
                erro(ERRO_TIPOS_INCOMPATIVEIS,
                     QStringLiteral("Tipos incompatíveis: o valor \"%1\" de %2 não é um número.").arg(*valor, chave));
            } else {
                try {
                    *r.destino = roundHalfEven32(*numero);
                } catch (const OverflowError&) {
                    erro(ERRO_CAPACIDADE_EXCEDIDA,
                         QStringLiteral("Capacidade excedida: o valor \"%1\" de %2 é demasiado grande.")
                             .arg(*valor, chave));
                }
            }
        }
    }

    progresso(10);
    progresso(20);

    // The first row of a key (any case, table order): found, and its value
    // (a null text for Null).
    const auto procura = [&](const QString& chave, QString& valor) -> bool {
        try {
            const std::optional<QString> v = platform::leConfiguracao(g.bdConfiguracao, chave);
            if (!v) return false;
            valor = *v;
            return true;
        } catch (const DbError& e) {
            erro(e.numero, e.descricao);
            return false;
        }
    };
    const auto comoTexto = [&](const QString& v, const QString& coluna, QString& destino) {
        if (v.isNull()) {
            erro(platform::dberro::UsoInvalidoNull, QStringLiteral("Utilização inválida de Null (%1).").arg(coluna));
            return;
        }
        destino = v;
    };

    // The toponymy database's path, inside bd/.
    {
        QString valor;
        if (procura(QStringLiteral("caminhoBDTopo"), valor)) {
            try {
                g.caminhoBaseDados = platform::resolveInBd(valor);
            } catch (const DbError& e) {
                erro(e.numero, e.descricao);
            }
        } else {
            platform::messages().show(QStringLiteral("ERRO: não há caminho para a Base de dados das toponimias..."),
                                      MsgKind::Plain);
        }
    }
    for (int v : {30, 40, 50, 55, 60}) progresso(v);
    g.caminhoBDPostos = g.caminhoBaseDados;
    for (int v : {70, 75, 80, 83}) progresso(v);

    // The district command.
    {
        QString valor;
        if (procura(QStringLiteral("NomeCPD"), valor))
            comoTexto(valor, QStringLiteral("NomeCPD"), g.cpdNome);
        else
            platform::messages().show(QStringLiteral("ERRO: não está definido o CPD/TARM ..."), MsgKind::Plain);
    }
    progresso(85);
    progresso(91);
    {
        QString valor;
        if (procura(QStringLiteral("CodigoCPD"), valor))
            comoTexto(valor, QStringLiteral("CodigoCPD"), g.cpdCodigo);
        else
            platform::messages().show(QStringLiteral("ERRO: não está definido o código do CPD/TARM ..."),
                                      MsgKind::Plain);
    }
    progresso(90);

    // Boundary layers; one that cannot open its database ends the program.
    const Camada camadas[] = {
        {g.limitesFreguesias, "geodatafreg98", "INE", "Erro na base de dados das Freguesias"},
        {g.limitesAreasProtegidas, "geodataaps02", "id", "Erro na base de dados das áreas protegidas "},
        {g.limitesPerimetros, "geodataperimetros02", "id", "Erro na base de dados dos perimetros florestais"},
        {g.limitesAfocelca, "geodataafocelpa05", "id", "Erro na base de dados da quadricula afocelpa"},
    };
    // No path (its cause was told above): the first layer cannot open, and
    // its own message about an empty file name would tell nothing more.
    if (g.caminhoBaseDados.isEmpty()) {
        falhaFatal(QString::fromUtf8(camadas[0].mensagem), Desfecho::ErroCamada);
        return;
    }
    for (const Camada& c : camadas) {
        auto nova = std::make_unique<LimitesAdmin>();
        LimitesAdmin* camada = nova.get();
        programa_.guardaCamada(std::move(nova), c.variavel);
        camada->setBdCaminho(g.caminhoBaseDados);
        camada->setBdGeoTabela(QString::fromLatin1(c.tabela));
        camada->setBdGeoId(QString::fromLatin1(c.id));
        camada->setBdGeoNumVertices(QStringLiteral("Nvertices"));
        camada->setBdGeoVerticesX(QStringLiteral("vx"));
        camada->setBdGeoVerticesY(QStringLiteral("vy"));
        if (camada->AbrirBD() == 0) {
            falhaFatal(QString::fromUtf8(c.mensagem), Desfecho::ErroCamada);
            return;
        }
    }
    progresso(95);

    // Toponymy database.
    bool toponimiaAberta = false;
    try {
        g.bdToponimia = platform::openDatabase(g.caminhoBaseDados);
        toponimiaAberta = true;
    } catch (const DbError& e) {
        erro(e.numero, e.descricao);
    }

    // Version of the toponymy database.
    {
        bool antiga = false;
        try {
            QSqlQuery q = platform::query(
                g.bdToponimia, QStringLiteral("select * from geodatafreg98 where ine = ? order by rowid limit 1"),
                {10101});
            if (q.next()) antiga = platform::campoNumero(q, QStringLiteral("nVertices")) < 393;
        } catch (const DbError& e) {
            erro(e.numero, e.descricao);
            antiga = true;
        }
        if (antiga)
            platform::messages().show(
                QStringLiteral("A versão da Base de dados portugal2002.mdb que está a usar não é a mais recente isto "
                               "pode trazer problemas no funcionamento da aplicação!..."),
                MsgKind::Info);
    }

    // Administrative tables.
    if (toponimiaAberta) place::reparaTabelasAdministrativas(g.bdToponimia);
    avisoImportacao.reset();

    // While the splash waits out its minimum time, what the first click and
    // the first search would read is read ahead, off the interface's thread.
    if (toponimiaAberta && g.bdToponimia.isOpen()) aquecimento_ = std::make_unique<place::Aquecimento>(g.bdToponimia);

    // The rest runs once the splash has been up long enough, without
    // holding up the event loop.
    Timer1->stop();
    msDecorridos = decorrido();
    aguardaMinimo();
}

std::int32_t Arranque::decorrido() const
{
    return mostrado_.isValid() ? static_cast<std::int32_t>(std::min<qint64>(mostrado_.elapsed(), INT32_MAX)) : 0;
}

void Arranque::aguardaMinimo()
{
    // A precise timer, and the time looked at again when it fires: the
    // splash never closes before its minimum is over.
    const int espera = tempoMinimoMs_ - decorrido();
    if (espera > 0)
        QTimer::singleShot(espera, Qt::PreciseTimer, this, &Arranque::aguardaMinimo);
    else
        continuaArranque();
}

void Arranque::continuaArranque()
{
    progresso(100);

    // The program's number and date conventions; the user's values kept.
    Globais& g = programa_.globais;
    const platform::ValoresRegionais originais = platform::forcaDefinicoesRegionais();
    g.formatoDataOriginal = originais.formatoData;
    g.separadorMilharesOriginal = originais.separadorMilhares;
    g.separadorDecimalOriginal = originais.separadorDecimal;

    // Ready: hand over to the main window.
    platform::messages().hourglass(false);
    LabelStatus->setText(QStringLiteral("Click Ok para abrir a aplicação!"));
    ProgressBar1->hide();
    Command1->setEnabled(true);
    Command1_Click();
    close();
    if (desfecho_ == Desfecho::EmCurso) termina(Desfecho::SemCodigoCPD, 0);
}

void Arranque::Command1_Click()
{
    Command1->setEnabled(true);
    if (iniciado) return;
    platform::Hourglass ampulheta;

    if (programa_.globais.cpdCodigo.isEmpty()) {
        close();
        return;
    }
    iniciado = true;
    close();
    Timer1->stop();
    // Each step that fails is reported, and the hand-over goes on.
    const auto passo = [](const auto& f) {
        try {
            f();
        } catch (const std::exception& e) {
            platform::mostraFalha(e);
        }
    };
    if (abreJanelaPrincipal_) {
        passo([this] { abreJanelaPrincipal_(); });
    } else {
        CartLocalizacaoOcorrencias_light* janela = nullptr;
        passo([&] { janela = programa_.carrega<CartLocalizacaoOcorrencias_light>(); });
        if (janela) {
            passo([&] { janela->Arranca_EditaLocalizacaoOcorrencia(QStringLiteral("0")); });
            passo([&] { janela->show(); });
            passo([&] { janelaSempreVisivel(janela, true); });
        }
    }
    // With no window left on the screen nothing could end the program later.
    const QWidgetList janelas = QApplication::topLevelWidgets();
    const bool algumaVisivel =
        std::any_of(janelas.begin(), janelas.end(), [this](QWidget* w) { return w != this && w->isVisible(); });
    if (!algumaVisivel) {
        termina(Desfecho::SemJanela, 1);
        return;
    }
    termina(Desfecho::JanelaPrincipal, 0);
}

} // namespace vorn::app
