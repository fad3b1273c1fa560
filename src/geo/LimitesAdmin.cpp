#include "geo/LimitesAdmin.h"

#include "geo/Grelha.h"
#include "platform/Database.h"
#include "platform/Messages.h"
#include "platform/NumText.h"

#include <QPainter>
#include <QPolygon>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtEndian>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace vorn {

using platform::DbError;
namespace dberro = platform::dberro;

namespace {

// n float32 little-endian values from the start of a field.
void leFloats(const char* p, std::int32_t n, float* destino)
{
    for (std::int32_t k = 0; k < n; ++k) {
        std::uint32_t bits;
        std::memcpy(&bits, p + 4 * std::size_t(k), 4);
        bits = qFromLittleEndian(bits);
        std::memcpy(destino + k, &bits, 4);
    }
}

// The drawing window's left, right, top and bottom edges in whole units.
struct Bordas {
    std::int32_t L, R, T, B;
};

Bordas bordas(const JanelaDesenho& j)
{
    return {roundHalfEven32(j.scaleLeft), roundHalfEven32(j.scaleLeft + j.scaleWidth), roundHalfEven32(j.scaleTop),
            roundHalfEven32(j.scaleTop + j.scaleHeight)};
}

QColor corBgr(std::uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

QBrush pincel(int estilo, std::uint32_t cor)
{
    switch (estilo) {
    case 0: return QBrush(corBgr(cor), Qt::SolidPattern);
    case 2: return QBrush(corBgr(cor), Qt::HorPattern);
    case 3: return QBrush(corBgr(cor), Qt::VerPattern);
    case 4: return QBrush(corBgr(cor), Qt::BDiagPattern);
    case 5: return QBrush(corBgr(cor), Qt::FDiagPattern);
    case 6: return QBrush(corBgr(cor), Qt::CrossPattern);
    case 7: return QBrush(corBgr(cor), Qt::DiagCrossPattern);
    default: return QBrush(Qt::NoBrush);
    }
}

std::int32_t truncaPixel(double v)
{
    const double t = std::trunc(v);
    if (!(t >= double(INT32_MIN) && t <= double(INT32_MAX))) throw OverflowError();
    return std::int32_t(t);
}

} // namespace

// In-memory copy of the layer's rings, read once: a uniform grid over the
// rings' boxes gives the candidates in stored order, and each large ring has
// its edges bucketed in horizontal bands so that the crossing test only
// visits the edges that can span the point's y. The parity of the crossings
// does not depend on the order the edges are visited, so the answer is that
// of the plain walk over every edge.
struct LimitesAdmin::Indice {
    struct Anel {
        double xmin, xmax, ymin, ymax;
        std::int32_t id = 0;
        std::int32_t n = 0;          // stored vertices
        std::size_t v0 = 0;          // first vertex in vx / vy
        std::int32_t erro = -1;      // index in erros: raised when reached
        bool comFaixas = false;      // the bands below worked out (on first test)
        std::int32_t nFaixas = 0;    // 0: plain walk
        std::size_t faixa0 = 0;      // first entry in faixaInicio
        double fy0 = 0, fInv = 0;    // band of y = (y - fy0) * fInv
        double eyMin = 0, eyMax = 0; // no edge spans a y outside (eyMin, eyMax]
    };

    std::vector<Anel> aneis;
    std::vector<float> vx, vy;
    std::vector<std::size_t> faixaInicio;
    std::vector<std::uint16_t> faixaArestas;
    std::vector<DbError> erros;
    platform::MarcaTabelas marca; // the layer's table on its connection when the rings were read

    Grelha grelha; // over the rings' boxes

    static bool temArestas(const Anel& a) { return a.n >= 2; }

    std::size_t bytes() const
    {
        return aneis.capacity() * sizeof(Anel) + (vx.capacity() + vy.capacity()) * sizeof(float)
               + faixaInicio.capacity() * sizeof(std::size_t) + faixaArestas.capacity() * sizeof(std::uint16_t)
               + erros.capacity() * sizeof(DbError) + grelha.bytes();
    }

    bool contem(const Anel& a, double x, double y) const
    {
        const float* px = vx.data() + a.v0;
        const float* py = vy.data() + a.v0;
        bool dentro = false;
        auto aresta = [&](int k) {
            // Start floored, end as stored (it is floored only for its own edge).
            const double ax = std::floor(px[k]);
            const double ay = std::floor(py[k]);
            const double bx = px[k + 1];
            const double by = py[k + 1];
            if ((ay < y && by >= y) || (by < y && ay >= y)) {
                const double X = (bx - ax) * (y - ay) / (by - ay) + ax;
                if (X < x) dentro = !dentro;
            }
        };
        if (a.nFaixas == 0) {
            for (int k = 0; k + 1 < a.n; ++k) aresta(k);
            return dentro;
        }
        if (!(y > a.eyMin && y <= a.eyMax)) return false;
        const int f = Grelha::celula(y, a.fy0, a.fInv, a.nFaixas);
        const std::size_t* ini = faixaInicio.data() + a.faixa0;
        for (std::size_t i = ini[f]; i < ini[f + 1]; ++i) aresta(faixaArestas[i]);
        return dentro;
    }

    bool candidato(const Anel& a, double x, double y) const
    {
        return x >= a.xmin && x < a.xmax && y <= a.ymax && y > a.ymin;
    }

    std::int32_t testa(std::uint32_t i, double x, double y, bool& achou)
    {
        Anel& a = aneis[i];
        if (!candidato(a, x, y)) return 0;
        if (a.erro >= 0) throw erros[std::size_t(a.erro)];
        if (!a.comFaixas) {
            constroiFaixas(a);
            a.comFaixas = true;
        }
        if (contem(a, x, y)) {
            achou = true;
            return a.id;
        }
        return 0;
    }

    std::int32_t procura(std::int32_t xi, std::int32_t yi)
    {
        const double x = xi, y = yi;
        std::int32_t id = 0;
        bool achou = false;
        grelha.candidatos(x, y, [&](std::uint32_t i) {
            id = testa(i, x, y, achou);
            return achou;
        });
        return achou ? id : 0;
    }

    // Bands pay off where the edges are short beside the ring's height. An
    // edge is entered in every band it spans, so the number of bands is
    // bounded by the edges' summed height: the entries stay within four per
    // edge. A ring whose edges mostly span its whole height (a zig-zag) keeps
    // the plain walk, which visits no more edges than the bands would.
    void constroiFaixas(Anel& a)
    {
        const int arestas = a.n - 1;
        if (arestas < 16) return;
        const float* py = vy.data() + a.v0;
        // Each edge's start floored, once.
        chao.resize(std::size_t(arestas));
        double lo = std::numeric_limits<double>::infinity();
        double hi = -lo;
        double alturas = 0;
        for (int k = 0; k < arestas; ++k) {
            const double ay = std::floor(py[k]);
            const double by = py[k + 1];
            chao[std::size_t(k)] = ay;
            lo = std::min({lo, ay, by});
            hi = std::max({hi, ay, by});
            alturas += std::fabs(by - ay);
        }
        a.eyMin = lo;
        a.eyMax = hi;
        if (!(hi > lo)) return; // no edge can span any y: the plain walk finds none either
        const double porAltura = 2.0 * arestas * (hi - lo) / alturas;
        const int nFaixas = int(std::min({double(arestas / 4), 4096.0, std::floor(porAltura)}));
        if (nFaixas < 4) return;
        a.nFaixas = nFaixas;
        a.fy0 = lo;
        a.fInv = a.nFaixas / (hi - lo);
        a.faixa0 = faixaInicio.size();
        // The bands of each edge, once; a level edge is in none.
        deFaixa.resize(std::size_t(arestas));
        ateFaixa.resize(std::size_t(arestas));
        std::vector<std::size_t> conta(std::size_t(a.nFaixas) + 1, 0);
        for (int k = 0; k < arestas; ++k) {
            const double ay = chao[std::size_t(k)];
            const double by = py[k + 1];
            int f0 = 0, f1 = -1;
            if (ay != by) {
                f0 = Grelha::celula(std::min(ay, by), a.fy0, a.fInv, a.nFaixas);
                f1 = Grelha::celula(std::max(ay, by), a.fy0, a.fInv, a.nFaixas);
                for (int f = f0; f <= f1; ++f) ++conta[std::size_t(f) + 1];
            }
            deFaixa[std::size_t(k)] = f0;
            ateFaixa[std::size_t(k)] = f1;
        }
        for (int f = 0; f < a.nFaixas; ++f) conta[std::size_t(f) + 1] += conta[std::size_t(f)];
        const std::size_t base = faixaArestas.size();
        faixaArestas.resize(base + conta.back());
        for (std::size_t c : conta) faixaInicio.push_back(base + c);
        std::vector<std::size_t>& pos = conta; // the start of each band, advanced as it fills
        for (int k = 0; k < arestas; ++k)
            for (int f = deFaixa[std::size_t(k)]; f <= ateFaixa[std::size_t(k)]; ++f)
                faixaArestas[base + pos[std::size_t(f)]++] = std::uint16_t(k);
    }

    // Scratch space of constroiFaixas, kept between rings. A ring's bands
    // are worked out when a point first falls in its box: most rings of a
    // layer are never reached in a session.
    std::vector<double> chao;
    std::vector<int> deFaixa, ateFaixa;

    void constroiGrelha()
    {
        std::vector<Grelha::Caixa> caixas;
        caixas.reserve(aneis.size());
        constexpr double nada = std::numeric_limits<double>::quiet_NaN();
        for (const Anel& a : aneis) {
            // A Null or an empty box never makes a candidate; a damaged one
            // (unbounded) always does.
            if (a.xmin < a.xmax && a.ymin < a.ymax)
                caixas.push_back({a.xmin, a.xmax, a.ymin, a.ymax});
            else
                caixas.push_back({nada, nada, nada, nada});
        }
        grelha.constroi(caixas, 0.25);
    }

    class Leitor;
    static Indice carrega(const QSqlDatabase& db, const QString& tabela, const QString& colId, const QString& colX,
                          const QString& colY);
};

// Reads a layer's rings row by row into an Indice with the engine's own calls
// (the vertex fields straight from its pages); each value that is not a
// vertex field as a query through Qt gives it. A ring that cannot be read
// keeps its failure, raised when a lookup reaches it.
class LimitesAdmin::Indice::Leitor {
public:
    Leitor(Indice& ix, const QString& tabela, const QString& colId, const QString& colX, const QString& colY)
        : ix_(ix), tabela_(tabela), colId_(colId), colX_(colX), colY_(colY)
    {}

    // Room for every vertex at once (when the counts can be read), so the
    // arrays are not moved as they grow.
    void reservaEspaco(const QSqlDatabase& db)
    {
        try {
            QSqlQuery q = platform::query(
                db, QStringLiteral("SELECT count(*), sum(Nvertices) FROM %1").arg(platform::quoteIdentifier(tabela_)));
            if (q.next()) {
                const qint64 aneis = q.value(0).toLongLong(), vertices = q.value(1).toLongLong();
                if (aneis > 0 && aneis < (qint64(1) << 24)) ix_.aneis.reserve(std::size_t(aneis));
                if (vertices > 0 && vertices < (qint64(1) << 26)) {
                    ix_.vx.reserve(std::size_t(vertices));
                    ix_.vy.reserve(std::size_t(vertices));
                }
            }
        } catch (const DbError&) {}
    }

    // The columns of the rows: the box's four sides are required at once;
    // the others only when a row needs them.
    void leColunas(sqlite3_stmt* st)
    {
        for (int i = 0; i < sqlite3_column_count(st); ++i)
            rec_.append(QSqlField(QString::fromUtf8(sqlite3_column_name(st, i))));
        iXmin_ = coluna(QStringLiteral("Xmin"), true);
        iXmax_ = coluna(QStringLiteral("Xmax"), true);
        iYmin_ = coluna(QStringLiteral("Ymin"), true);
        iYmax_ = coluna(QStringLiteral("Ymax"), true);
        iId_ = coluna(colId_, false);
        iN_ = coluna(QStringLiteral("Nvertices"), false);
        iVx_ = coluna(colX_, false);
        iVy_ = coluna(colY_, false);
    }

    void leLinha(sqlite3_stmt* st)
    {
        st_ = st;
        Anel a;
        const bool caixaBoa = leCaixa(a);
        a.v0 = ix_.vx.size();
        try {
            if (iId_ < 0) throw falta(colId_);
            a.id = inteiro(iId_, colId_);
            if (!caixaBoa)
                throw DbError(dberro::ErroGeral,
                              QStringLiteral("Polígono %1 da tabela '%2': a caixa envolvente não é válida "
                                             "(Xmin %3, Xmax %4, Ymin %5, Ymax %6).")
                                  .arg(a.id)
                                  .arg(tabela_)
                                  .arg(textoLado(iXmin_), textoLado(iXmax_), textoLado(iYmin_), textoLado(iYmax_)));
            leVertices(a);
        } catch (const DbError& e) {
            marcaErro(a, e);
        }
        ix_.aneis.push_back(a);
    }

private:
    DbError falta(const QString& nome) const
    {
        return DbError(
            dberro::ItemNaoEncontrado,
            QStringLiteral("Item não encontrado nesta colecção: coluna '%1' da tabela '%2'.").arg(nome, tabela_));
    }

    int coluna(const QString& nome, bool obrigatoria) const
    {
        const int i = rec_.indexOf(nome);
        if (i < 0 && obrigatoria) throw falta(nome);
        return i;
    }

    // A box side: Null makes no candidate; anything but a finite number
    // within the float range is damage.
    bool lado(int i, double& v) const
    {
        const QVariant valor = platform::valorDaColuna(st_, i);
        v = std::nan("");
        if (valor.isNull()) return true;
        bool ok = false;
        const double d = valor.toDouble(&ok);
        if (!ok || !std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) return false;
        v = d;
        return true;
    }

    QString textoLado(int i) const
    {
        const QVariant valor = platform::valorDaColuna(st_, i);
        return valor.isNull() ? QStringLiteral("Null") : valor.toString();
    }

    // The box's four sides, every one read; false when one is damaged, and
    // then the box is unbounded: it cannot rule a point out, so the row is
    // reached by every lookup that gets this far.
    bool leCaixa(Anel& a) const
    {
        const bool xmin = lado(iXmin_, a.xmin);
        const bool xmax = lado(iXmax_, a.xmax);
        const bool ymin = lado(iYmin_, a.ymin);
        const bool ymax = lado(iYmax_, a.ymax);
        if (xmin && xmax && ymin && ymax) return true;
        constexpr double infinito = std::numeric_limits<double>::infinity();
        a.xmin = a.ymin = -infinito;
        a.xmax = a.ymax = infinito;
        return false;
    }

    // A whole number of the row as campoInteiro reads it.
    std::int32_t inteiro(int i, const QString& nome) const
    {
        return platform::campoInteiroDe(platform::valorDaColuna(st_, i), nome);
    }

    // A vertex field's bytes: a blob or a text as stored, anything else as
    // its value's bytes.
    const char* bytes(int i, QByteArray& copia, qsizetype& tamanho) const
    {
        const int tipo = sqlite3_column_type(st_, i);
        if (tipo == SQLITE_BLOB || tipo == SQLITE_TEXT) {
            const char* p = static_cast<const char*>(sqlite3_column_blob(st_, i));
            tamanho = sqlite3_column_bytes(st_, i);
            return p;
        }
        copia = platform::valorDaColuna(st_, i).toByteArray();
        tamanho = copia.size();
        return copia.constData();
    }

    // The ring's count and vertices, appended to the index's arrays; on a
    // failure the arrays are left as they were.
    void leVertices(Anel& a)
    {
        if (iN_ < 0) throw falta(QStringLiteral("Nvertices"));
        const std::int32_t n = inteiro(iN_, QStringLiteral("Nvertices"));
        if (n < 0 || n > MAX_VERTICES)
            throw DbError(dberro::ErroGeral,
                          QStringLiteral("Polígono %1 da tabela '%2' com %3 vértices: o máximo é %4.")
                              .arg(a.id)
                              .arg(tabela_)
                              .arg(n)
                              .arg(MAX_VERTICES));
        if (iVx_ < 0) throw falta(colX_);
        if (iVy_ < 0) throw falta(colY_);
        qsizetype tx = 0, ty = 0;
        QByteArray copiaX, copiaY;
        const char* bx = bytes(iVx_, copiaX, tx);
        const char* by = bytes(iVy_, copiaY, ty);
        const qsizetype precisa = qsizetype(n) * 4;
        if (tx < precisa || ty < precisa)
            throw DbError(dberro::ErroGeral,
                          QStringLiteral("Polígono %1 da tabela '%2': os vértices ocupam %3 e %4 bytes, "
                                         "menos do que os %5 de %6 vértices.")
                              .arg(a.id)
                              .arg(tabela_)
                              .arg(tx)
                              .arg(ty)
                              .arg(precisa)
                              .arg(n));
        ix_.vx.resize(a.v0 + std::size_t(n));
        ix_.vy.resize(a.v0 + std::size_t(n));
        float* px = ix_.vx.data() + a.v0;
        float* py = ix_.vy.data() + a.v0;
        leFloats(bx, n, px);
        leFloats(by, n, py);
        for (std::int32_t k = 0; k < n; ++k)
            if (!std::isfinite(px[k]) || !std::isfinite(py[k])) {
                const QString erro =
                    QStringLiteral("Polígono %1 da tabela '%2': o vértice %3 de %4 não é um número finito "
                                   "(x %5, y %6).")
                        .arg(a.id)
                        .arg(tabela_)
                        .arg(k + 1)
                        .arg(n)
                        .arg(double(px[k]))
                        .arg(double(py[k]));
                ix_.vx.resize(a.v0);
                ix_.vy.resize(a.v0);
                throw DbError(dberro::ErroGeral, erro);
            }
        a.n = n;
    }

    void marcaErro(Anel& a, DbError e)
    {
        a.erro = std::int32_t(ix_.erros.size());
        ix_.erros.push_back(std::move(e));
    }

    Indice& ix_;
    const QString tabela_, colId_, colX_, colY_;
    sqlite3_stmt* st_ = nullptr;
    QSqlRecord rec_;
    int iXmin_ = -1, iXmax_ = -1, iYmin_ = -1, iYmax_ = -1, iId_ = -1, iN_ = -1, iVx_ = -1, iVy_ = -1;
};

LimitesAdmin::Indice LimitesAdmin::Indice::carrega(const QSqlDatabase& db, const QString& tabela, const QString& colId,
                                                   const QString& colX, const QString& colY)
{
    Indice ix;
    Leitor leitor(ix, tabela, colId, colX, colY);
    leitor.reservaEspaco(db);
    platform::percorre(
        db, QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(platform::quoteIdentifier(tabela)), {},
        [&](sqlite3_stmt* st) { leitor.leLinha(st); }, [&](sqlite3_stmt* st) { leitor.leColunas(st); });
    ix.constroiGrelha();
    return ix;
}

LimitesAdmin::LimitesAdmin(QObject* parent) : QObject(parent) {}
LimitesAdmin::~LimitesAdmin() = default;

void LimitesAdmin::invalidaIndice() { indice_.reset(); }

void LimitesAdmin::setBdGeoVerticesY(const QString& v)
{
    bdGeoVerticesY_ = v;
    invalidaIndice();
}
void LimitesAdmin::setBdGeoVerticesX(const QString& v)
{
    bdGeoVerticesX_ = v;
    invalidaIndice();
}
void LimitesAdmin::setBdGeoId(const QString& v)
{
    bdGeoId_ = v;
    invalidaIndice();
}
void LimitesAdmin::setBdGeoTabela(const QString& v)
{
    bdGeoTabela_ = v;
    invalidaIndice();
}
void LimitesAdmin::setBdCaminho(const QString& v)
{
    if (v != bdCaminho_) ligacao_ = QSqlDatabase();
    bdCaminho_ = v;
    invalidaIndice();
}

LimitesAdmin::Indice& LimitesAdmin::indice()
{
    // The layer's connection, else the file's open one (no AbrirBD, or the
    // connection was closed since). The rings are read again when the file
    // has changed or the connection is another one.
    const QSqlDatabase db = ligacao_.isOpen() ? ligacao_ : platform::openDatabase(bdCaminho_);
    if (indice_ && !indice_->marca.valida(db)) indice_.reset();
    if (!indice_) {
        platform::MarcaTabelas marca(db, {bdGeoTabela_});
        indice_ =
            std::make_unique<Indice>(Indice::carrega(db, bdGeoTabela_, bdGeoId_, bdGeoVerticesX_, bdGeoVerticesY_));
        indice_->marca = std::move(marca);
    }
    return *indice_;
}

std::int32_t LimitesAdmin::AbrirBD()
{
    try {
        ligacao_ = platform::openDatabase(bdCaminho_);
    } catch (const DbError& e) {
        platform::messages().show(e.descricao + QString::number(e.numero), platform::MsgKind::Plain);
        return 0;
    }
    // The rings are read now so that lookups cost no database work; a table
    // or column that is missing is reported by retiraID to its caller.
    try {
        indice();
    } catch (const DbError&) {}
    return 1;
}

std::int32_t LimitesAdmin::retiraID(std::int32_t x, std::int32_t y) { return indice().procura(x, y); }

std::size_t LimitesAdmin::bytesIndice() { return indice().bytes(); }

// ---- drawing ----

struct LimitesAdmin::Moldura {
    int drawWidth, drawStyle, fillStyle;
    std::uint32_t foreColor, fillColor;
};

JanelaDesenho& LimitesAdmin::janelaOuErro() const
{
    if (!janela_ || janela_->imagem.isNull())
        throw DbError(dberro::ObjectoNaoDefinido, QStringLiteral("A janela de desenho da camada não está definida."));
    return *janela_;
}

namespace {

struct Pintor {
    JanelaDesenho& j;
    QPainter p;
    explicit Pintor(JanelaDesenho& janela) : j(janela), p(&janela.imagem)
    {
        QPen caneta(corBgr(j.foreColor));
        caneta.setWidth(j.drawWidth);
        caneta.setStyle(j.drawStyle == 0 ? Qt::SolidLine : Qt::DashLine);
        p.setPen(caneta);
        p.setBrush(pincel(j.fillStyle, j.fillColor));
    }
};

} // namespace

bool LimitesAdmin::pintaLinha(const QSqlQuery& q)
{
    JanelaDesenho& j = janelaOuErro();
    const QByteArray bx = platform::campo(q, bdGeoVerticesX_).toByteArray();
    const QByteArray by = platform::campo(q, bdGeoVerticesY_).toByteArray();
    const std::int32_t nx = roundHalfEven32(bx.size() / 4.0);
    const std::int32_t ny = roundHalfEven32(by.size() / 4.0);
    if (nx != ny) return false;
    if (nx > MAX_VERTICES_DESENHO)
        throw DbError(
            dberro::ErroGeral,
            QStringLiteral("Polígono com %1 vértices: o máximo desenhável é %2.").arg(nx).arg(MAX_VERTICES_DESENHO));
    // Only whole values inside the fields are decoded (a field of 4k + 3
    // bytes rounds up to k + 1 vertices, the last of which is not there).
    const std::int32_t n = std::min<std::int32_t>(nx, std::int32_t(std::min(bx.size(), by.size()) / 4));
    std::vector<float> X(std::size_t(std::max(n, 0))), Y(X.size());
    leFloats(bx.constData(), n, X.data());
    leFloats(by.constData(), n, Y.data());

    const double left = j.scaleLeft, right = j.scaleLeft + j.scaleWidth;
    const double top = j.scaleTop, bottom = j.scaleTop + j.scaleHeight;
    const double W = j.imagem.width(), H = j.imagem.height();
    QPolygon pontos(n);
    for (std::int32_t k = 0; k < n; ++k) {
        const double px = (double(X[k]) - left) * W / (right - left);
        const double py = H - H * (double(Y[k]) - bottom) / (top - bottom);
        pontos[k] = QPoint(truncaPixel(px), truncaPixel(py));
    }
    Pintor pintor(j);
    pintor.p.drawPolygon(pontos);
    return true;
}

std::int32_t LimitesAdmin::desenhaConsulta(const QString& sql, const QVariantList& valores, bool comProgresso)
{
    JanelaDesenho& j = janelaOuErro();
    const Moldura guardada{j.drawWidth, j.drawStyle, j.fillStyle, j.foreColor, j.fillColor};
    j.drawWidth = 1;
    j.drawStyle = 0;
    j.foreColor = corTraco_;
    j.fillColor = corArea_;
    j.fillStyle = estiloArea_;

    QSqlQuery q = platform::query(ligacao_, sql, valores);
    std::int32_t contagem = 0;
    if (comProgresso) {
        if (q.last()) {
            contagem = q.at() + 1;
            q.first();
            for (std::int32_t i = 0; i < contagem; ++i) {
                if (!pintaLinha(q)) return 0;
                bool cancelar = false;
                emit percentagemDesenhada(float(100.0 * i / contagem), cancelar);
                if (cancelar) return 0;
                q.next();
            }
            bool ignorado = false;
            emit percentagemDesenhada(100.0f, ignorado);
        }
    } else {
        while (q.next()) {
            if (!pintaLinha(q)) return 0;
            ++contagem;
        }
    }
    j.drawWidth = guardada.drawWidth;
    j.drawStyle = guardada.drawStyle;
    j.foreColor = guardada.foreColor;
    j.fillColor = guardada.fillColor;
    j.fillStyle = guardada.fillStyle;
    return contagem;
}

std::int32_t LimitesAdmin::desenhaAreaId(std::int32_t id)
{
    const QString sql = QStringLiteral("SELECT * FROM %1 WHERE %2 = ? ORDER BY rowid")
                            .arg(platform::quoteIdentifier(bdGeoTabela_), platform::quoteIdentifier(bdGeoId_));
    return desenhaConsulta(sql, {id}, false) > 0 ? 1 : 0;
}

std::int32_t LimitesAdmin::desenhaTudo()
{
    if (!visivel_) return 0;
    const auto [L, R, T, B] = bordas(janelaOuErro());
    const QString sql = QStringLiteral("SELECT * FROM %1 WHERE "
                                       "((? < Xmin AND Xmin < ?) OR (? < Xmax AND Xmax < ?) OR (? > Xmin AND ? < Xmax) "
                                       "OR (? < Xmin AND ? > Xmin)) AND "
                                       "((? > Ymin AND ? < Ymin) OR (? < Ymax AND ? > Ymax) OR (Ymax > ? AND ? > Ymin) "
                                       "OR (? > Ymax AND ? < Ymin)) ORDER BY rowid")
                            .arg(platform::quoteIdentifier(bdGeoTabela_));
    return desenhaConsulta(sql, {L, R, L, R, L, R, L, R, T, B, B, T, T, B, T, B}, true);
}

std::int32_t LimitesAdmin::desenhaWhere(const QString& condicao, const QVariantList& valores)
{
    const auto [L, R, T, B] = bordas(janelaOuErro());
    // The condition is kept in its own parentheses so that it can only narrow
    // the window's selection.
    const QString sql = QStringLiteral("SELECT * FROM %1 WHERE "
                                       "((? < Xmax AND Xmax < ? AND ? < Ymax AND Ymax < ?) "
                                       "OR (? < Xmin AND Xmin < ? AND ? < Ymax AND Ymax < ?) "
                                       "OR (? < Xmin AND Xmin < ? AND ? < Ymin AND Ymin < ?) "
                                       "OR (? < Xmax AND Xmax < ? AND ? < Ymin AND Ymin < ?)) AND (%2) ORDER BY rowid")
                            .arg(platform::quoteIdentifier(bdGeoTabela_), condicao);
    QVariantList todos;
    for (int c = 0; c < 4; ++c) todos << L << R << B << T;
    todos += valores;
    return desenhaConsulta(sql, todos, false);
}

QString LimitesAdmin::testaVertices()
{
    QSqlQuery q(ligacao_);
    q.setForwardOnly(true);
    if (!ligacao_.isOpen())
        throw DbError(dberro::FicheiroBloqueado, QStringLiteral("A base de dados não está aberta."));
    if (!q.exec(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(platform::quoteIdentifier(bdGeoTabela_))))
        throw platform::errorFrom(q);
    QString relatorio;
    while (q.next()) {
        const std::int32_t n = platform::campoInteiro(q, QStringLiteral("nVertices"));
        const QString id = platform::campo(q, bdGeoId_).toString();
        const qint64 sx = platform::campo(q, bdGeoVerticesX_).toByteArray().size();
        const qint64 sy = platform::campo(q, bdGeoVerticesY_).toByteArray().size();
        if (qint64(n) * 4 != sx || sx != sy)
            relatorio += QStringLiteral("id=%1 ;nVert=%2 ;Xbytes=%3 ; Ybytes=%4\r\n").arg(id).arg(n).arg(sx).arg(sy);
    }
    if (q.lastError().isValid()) throw platform::errorFrom(q);
    return relatorio.isEmpty() ? QStringLiteral("OK") : relatorio;
}

} // namespace vorn
