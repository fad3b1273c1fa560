/*
 * Reads the parish map text file line by line. An F line opens a parish, an E line adds an outer
 * ring (a new part) to the last parish, and an H line adds a hole to its last part. Vertices are
 * delta-coded integers in 1e-7 degree, converted to Gauss-Militar metres as they are read. The
 * parish and map boxes are computed only after the whole file is read. The resulting Mapa then
 * feeds the point queries, the grid index (which keeps a reference to the Mapa, so the map must
 * outlive it) and the writer of the parish layer and administrative tables.
 */
#include "MapaFreguesias.h"

#include "geo/Coordenadas.h"
#include "platform/Database.h"

#include <QFile>
#include <QList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <set>
#include <utility>

#ifndef VORN_MAPA_FREGUESIAS
// Used when the build defines no other path to the map file.
#define VORN_MAPA_FREGUESIAS "data/freguesias/freguesias.txt"
#endif

namespace vorn::mapa {

namespace {

using platform::DbError;
namespace dberro = platform::dberro;

// Most vertices a ring of the parish layer may have.
constexpr std::size_t MAX_VERTICES = 32768;

// Codes of council 0302 that no parish of the map uses, for its lettered codes.
constexpr std::pair<char16_t, std::int32_t> kCodigosBarcelos[] = {
    {u'A', 30278}, {u'B', 30280}, {u'C', 30281}, {u'D', 30284},
    {u'E', 30285}, {u'F', 30286}, {u'G', 30288}, {u'H', 30289},
};

// Even-odd crossings of the horizontal line through y west of x.
bool dentroDoAnel(const Anel& a, double x, double y)
{
    // Each edge is k to k + 1. The ring's repeated last point closes it, so no wrap-around edge is
    // needed.
    bool dentro = false;
    for (std::size_t k = 0; k + 1 < a.size(); ++k) {
        const Ponto& p = a[k];
        const Ponto& q = a[k + 1];
        // The first test only passes when the edge straddles y, so q.y differs from p.y and the
        // division is safe. Horizontal edges are skipped.
        if ((p.y > y) != (q.y > y) && x < (q.x - p.x) * (y - p.y) / (q.y - p.y) + p.x) dentro = !dentro;
    }
    return dentro;
}

double areaDoAnel(const Anel& a)
{
    double s = 0;
    // Shoelace sum. The absolute value makes the result independent of winding. For example, the
    // unit square (0,0),(1,0),(1,1),(0,1),(0,0) gives s = 0 + 1 + 1 + 0 = 2, so the area is 1.
    for (std::size_t k = 0; k + 1 < a.size(); ++k) s += a[k].x * a[k + 1].y - a[k + 1].x * a[k].y;
    return std::fabs(s) / 2;
}

double areaDaParte(const Parte& p)
{
    double s = areaDoAnel(p.exterior);
    // Assumes each hole lies inside the outer ring and does not overlap the other holes.
    for (const Anel& b : p.buracos) s -= areaDoAnel(b);
    return s;
}

bool dentroDaParte(const Parte& p, double x, double y)
{
    if (!dentroDoAnel(p.exterior, x, y)) return false;
    for (const Anel& b : p.buracos)
        if (dentroDoAnel(b, x, y)) return false;
    return true;
}

// Holds the state of one read: the current line number for error messages, the map being built,
// and the codes already seen so duplicates can be rejected.
class Leitor {
public:
    explicit Leitor(const QString& ficheiro) : ficheiro_(ficheiro) {}

    Mapa le()
    {
        QFile f(ficheiro_);
        if (!f.open(QIODevice::ReadOnly))
            throw DbError(
                dberro::FicheiroNaoEncontrado,
                QStringLiteral("Não foi possível ler o mapa das freguesias '%1': %2.").arg(ficheiro_, f.errorString()));
        const QByteArray dados = f.readAll();
        // A failure partway through readAll only shows up in the file's error state, so it is
        // checked after the read.
        if (f.error() != QFileDevice::NoError)
            throw DbError(
                dberro::FicheiroNaoEncontrado,
                QStringLiteral("Não foi possível ler o mapa das freguesias '%1': %2.").arg(ficheiro_, f.errorString()));
        qsizetype inicio = 0;
        while (inicio < dados.size()) {
            qsizetype fim = dados.indexOf('\n', inicio);
            // A last line with no newline still ends at the end of the data.
            if (fim < 0) fim = dados.size();
            // Blank and comment lines are counted too, so the reported number matches the file's
            // own line.
            ++linha_;
            QByteArrayView l(dados.constData() + inicio, fim - inicio);
            // Accepts files with CRLF line endings.
            if (l.endsWith('\r')) l.chop(1);
            linhaLida(l);
            inicio = fim + 1;
        }
        if (mapa_.freguesias.empty())
            throw DbError(dberro::FormatoNaoReconhecido,
                          QStringLiteral("O mapa das freguesias '%1' não tem freguesias.").arg(ficheiro_));
        for (Freguesia& fr : mapa_.freguesias) {
            if (fr.partes.empty())
                throw DbError(dberro::FormatoNaoReconhecido,
                              QStringLiteral("O mapa das freguesias '%1' está danificado: a freguesia %2 não tem "
                                             "contorno.")
                                  .arg(ficheiro_, fr.codigoMapa));
            // Both fronts exist: the parish has at least one part, and every ring read has at
            // least four vertices. The box spans outer rings only, since holes lie inside them.
            const Ponto& p0 = fr.partes.front().exterior.front();
            fr.xmin = fr.xmax = p0.x;
            fr.ymin = fr.ymax = p0.y;
            for (const Parte& parte : fr.partes)
                for (const Ponto& q : parte.exterior) {
                    fr.xmin = std::min(fr.xmin, q.x);
                    fr.xmax = std::max(fr.xmax, q.x);
                    fr.ymin = std::min(fr.ymin, q.y);
                    fr.ymax = std::max(fr.ymax, q.y);
                }
        }
        const Freguesia& f0 = mapa_.freguesias.front();
        mapa_.xmin = f0.xmin, mapa_.xmax = f0.xmax, mapa_.ymin = f0.ymin, mapa_.ymax = f0.ymax;
        for (const Freguesia& fr : mapa_.freguesias) {
            mapa_.xmin = std::min(mapa_.xmin, fr.xmin);
            mapa_.xmax = std::max(mapa_.xmax, fr.xmax);
            mapa_.ymin = std::min(mapa_.ymin, fr.ymin);
            mapa_.ymax = std::max(mapa_.ymax, fr.ymax);
        }
        // Moves the built map out, which leaves this reader's mapa_ spent.
        return std::move(mapa_);
    }

private:
    [[noreturn]] void danificado(const QString& porque) const
    {
        throw DbError(dberro::FormatoNaoReconhecido,
                      QStringLiteral("O mapa das freguesias '%1' está danificado na linha %2: %3.")
                          .arg(ficheiro_)
                          .arg(linha_)
                          .arg(porque));
    }

    void linhaLida(QByteArrayView l)
    {
        if (l.isEmpty() || l.front() == '#') return;
        // Every record is one letter followed by a tab and then its data.
        if (l.size() < 2 || l[1] != '\t') danificado(QStringLiteral("linha desconhecida"));
        const QByteArrayView resto = l.sliced(2);
        switch (l.front()) {
        case 'F': freguesia(resto); break;
        case 'E':
            if (mapa_.freguesias.empty()) danificado(QStringLiteral("um contorno antes de qualquer freguesia"));
            mapa_.freguesias.back().partes.push_back({anel(resto), {}});
            break;
        case 'H':
            // A hole needs a part to attach to, so it must follow an E line of the same parish.
            if (mapa_.freguesias.empty() || mapa_.freguesias.back().partes.empty())
                danificado(QStringLiteral("um buraco antes do contorno que o contém"));
            mapa_.freguesias.back().partes.back().buracos.push_back(anel(resto));
            break;
        default: danificado(QStringLiteral("linha desconhecida"));
        }
    }

    void freguesia(QByteArrayView resto)
    {
        QList<QByteArrayView> campos;
        // Splits on tabs: each field before a tab is stored, and the remainder after the last tab
        // is added next. "0302FA\tA\tB\tC" gives four fields.
        for (qsizetype i; (i = resto.indexOf('\t')) >= 0; resto = resto.sliced(i + 1)) campos.push_back(resto.first(i));
        campos.push_back(resto);
        if (campos.size() != 4) danificado(QStringLiteral("a freguesia deve ter código, nome, concelho e distrito"));
        Freguesia f;
        f.codigoMapa = QString::fromUtf8(campos[0]);
        // The code is kept exactly as written. Only the names are trimmed, and then they must not
        // be empty.
        f.nome = QString::fromUtf8(campos[1]).trimmed();
        f.concelho = QString::fromUtf8(campos[2]).trimmed();
        f.distrito = QString::fromUtf8(campos[3]).trimmed();
        const auto ine = codigoINE(f.codigoMapa);
        if (!ine) danificado(QStringLiteral("código de freguesia '%1' inválido").arg(f.codigoMapa));
        // Duplicates are found on the numeric code, so two spellings mapping to the same number
        // are also rejected.
        if (!codigos_.insert(*ine).second)
            danificado(QStringLiteral("código de freguesia %1 repetido").arg(f.codigoMapa));
        if (f.nome.isEmpty() || f.concelho.isEmpty() || f.distrito.isEmpty())
            danificado(QStringLiteral("nome vazio na freguesia %1").arg(f.codigoMapa));
        f.ine = *ine;
        mapa_.freguesias.push_back(std::move(f));
    }

    // Closed ring of differences in 1e-7 degree, converted to Gauss-Militar.
    Anel anel(QByteArrayView texto)
    {
        Anel a;
        std::int64_t lon = 0, lat = 0;
        const char* p = texto.data();
        const char* const fim = p + texto.size();
        bool longitude = true;
        // Numbers alternate between longitude and latitude differences, each added to a running
        // sum. A vertex is produced after each latitude. For example, "-87000000 410000000 10 -20"
        // gives (-8.7, 41.0) and then (-8.699999, 40.999998).
        while (p < fim) {
            if (*p == ' ') {
                ++p;
                continue;
            }
            std::int64_t v = 0;
            const auto r = std::from_chars(p, fim, v);
            // Each number must end at a space or at the end of the text, so text like "12x" is
            // refused rather than read as 12.
            if (r.ec != std::errc() || (r.ptr < fim && *r.ptr != ' ')) danificado(QStringLiteral("número inválido"));
            p = r.ptr;
            // No step between two vertices spans more than the whole globe.
            if (v > 3'600'000'000LL || v < -3'600'000'000LL) danificado(QStringLiteral("vértice fora do continente"));
            if (longitude) {
                lon += v;
            } else {
                lat += v;
                // Divided, not multiplied: the double nearest to the decimal text.
                const double graus[2] = {double(lat) / 1e7, double(lon) / 1e7};
                // The degree window is checked before conversion, so a drifting running sum is
                // reported as lying outside the mainland.
                if (!(graus[0] >= 36.5 && graus[0] <= 42.5 && graus[1] >= -10 && graus[1] <= -6))
                    danificado(QStringLiteral("vértice fora do continente"));
                Ponto gm;
                if (!Coordenadas::WGS84ParaHayfordGauss(graus[0], graus[1], gm.x, gm.y))
                    danificado(QStringLiteral("vértice que não se converte para Gauss-Militar"));
                a.push_back(gm);
                // Checked after the push, so a ring of exactly MAX_VERTICES vertices is accepted.
                if (a.size() > MAX_VERTICES)
                    danificado(QStringLiteral("anel com mais de %1 vértices").arg(MAX_VERTICES));
            }
            longitude = !longitude;
        }
        // An odd count of numbers leaves a longitude with no latitude.
        if (!longitude) danificado(QStringLiteral("longitude sem latitude"));
        if (a.size() < 4) danificado(QStringLiteral("anel com menos de 4 vértices"));
        // The exact comparison works because equal integer sums always convert to the same
        // doubles.
        if (a.front().x != a.back().x || a.front().y != a.back().y) danificado(QStringLiteral("anel aberto"));
        return a;
    }

    QString ficheiro_;
    int linha_ = 0;
    Mapa mapa_;
    std::set<std::int32_t> codigos_;
};

// Synthetic data of the other FregCart columns, by district.
struct DadosDistrito {
    const char* nut;
    int codPostal;
    const char* regiaoAgraria;
    const char* nucleoFlorestal;
};

// Indexed by district code minus one, so the rows follow codes 01 to 18.
const DadosDistrito kDadosDistrito[18] = {
    {"161", 3800, "Beira Litoral", "Baixo Vouga"},           // Aveiro
    {"184", 7800, "Alentejo", "Baixo Alentejo"},             // Beja
    {"112", 4700, "Entre Douro e Minho", "Cávado"},          // Braga
    {"118", 5300, "Trás-os-Montes", "Alto Trás-os-Montes"},  // Bragança
    {"169", 6000, "Beira Interior", "Beira Interior Sul"},   // Castelo Branco
    {"162", 3000, "Beira Litoral", "Baixo Mondego"},         // Coimbra
    {"183", 7000, "Alentejo", "Alentejo Central"},           // Évora
    {"150", 8000, "Algarve", "Algarve"},                     // Faro
    {"168", 6300, "Beira Interior", "Beira Interior Norte"}, // Guarda
    {"163", 2400, "Beira Litoral", "Pinhal Litoral"},        // Leiria
    {"171", 1000, "Ribatejo e Oeste", "Grande Lisboa"},      // Lisboa
    {"182", 7300, "Alentejo", "Alto Alentejo"},              // Portalegre
    {"114", 4000, "Entre Douro e Minho", "Grande Porto"},    // Porto
    {"185", 2000, "Ribatejo e Oeste", "Lezíria do Tejo"},    // Santarém
    {"172", 2900, "Alentejo", "Península de Setúbal"},       // Setúbal
    {"111", 4900, "Entre Douro e Minho", "Minho-Lima"},      // Viana do Castelo
    {"117", 5000, "Trás-os-Montes", "Douro"},                // Vila Real
    {"165", 3500, "Beira Litoral", "Dão-Lafões"},            // Viseu
};

// Pads with leading zeros: zeros(302, 4) gives "0302".
QString zeros(int valor, int digitos) { return QStringLiteral("%1").arg(valor, digitos, 10, QLatin1Char('0')); }

} // namespace

QString ficheiroMapa() { return QString::fromUtf8(VORN_MAPA_FREGUESIAS); }

Mapa leMapa(const QString& ficheiro) { return Leitor(ficheiro).le(); }

std::optional<std::int32_t> codigoINE(QStringView c)
{
    if (c.size() != 6) return std::nullopt;
    // Six digits become their number, with leading zeros dropped: "030201" gives 30201.
    if (std::all_of(c.begin(), c.end(), [](QChar q) { return q >= u'0' && q <= u'9'; })) return c.toInt();
    // Only 0302F followed by one of the letters A to H maps to a code. Any other lettered code
    // gives nothing.
    if (c.startsWith(u"0302F"))
        for (const auto& [letra, codigo] : kCodigosBarcelos)
            if (c[5] == letra) return codigo;
    return std::nullopt;
}

std::vector<double> Parte::cortes(double y) const
{
    std::vector<double> c;
    // Holes are cut along with the outer ring, so once sorted the crossings pair up into stretches
    // that are inside. For example, an outer ring crossing at 0 and 10 and a hole crossing at 3
    // and 6 give [0, 3, 6, 10], so the inside stretches are 0 to 3 and 6 to 10.
    const auto corta = [&](const Anel& a) {
        for (std::size_t k = 0; k + 1 < a.size(); ++k)
            if ((a[k].y > y) != (a[k + 1].y > y))
                c.push_back((a[k + 1].x - a[k].x) * (y - a[k].y) / (a[k + 1].y - a[k].y) + a[k].x);
    };
    corta(exterior);
    for (const Anel& b : buracos) corta(b);
    std::sort(c.begin(), c.end());
    return c;
}

bool Freguesia::contem(double x, double y) const
{
    // The box test rejects most points cheaply before any ring is walked.
    if (!(x >= xmin && x <= xmax && y >= ymin && y <= ymax)) return false;
    return std::any_of(partes.begin(), partes.end(), [&](const Parte& p) { return dentroDaParte(p, x, y); });
}

double Freguesia::distanciaAoContorno(double x, double y) const
{
    double d2 = INFINITY;
    const auto anel = [&](const Anel& a) {
        for (std::size_t k = 0; k + 1 < a.size(); ++k) {
            const double ax = a[k].x - x, ay = a[k].y - y;
            const double dx = a[k + 1].x - a[k].x, dy = a[k + 1].y - a[k].y;
            const double l2 = dx * dx + dy * dy;
            // t is where the point projects onto the segment, clamped to its ends. A zero-length
            // segment uses its first vertex.
            const double t = l2 > 0 ? std::clamp(-(ax * dx + ay * dy) / l2, 0.0, 1.0) : 0.0;
            d2 = std::min(d2, (ax + t * dx) * (ax + t * dx) + (ay + t * dy) * (ay + t * dy));
        }
    };
    for (const Parte& p : partes) {
        anel(p.exterior);
        for (const Anel& b : p.buracos) anel(b);
    }
    return std::sqrt(d2);
}

double Freguesia::area() const
{
    double s = 0;
    for (const Parte& p : partes) s += areaDaParte(p);
    return s;
}

Ponto Freguesia::pontoInterior() const
{
    // Needs at least one part, which leMapa guarantees for every parish it returns.
    const Parte& p = *std::max_element(partes.begin(), partes.end(),
                                       [](const Parte& a, const Parte& b) { return areaDaParte(a) < areaDaParte(b); });
    double y0 = p.exterior.front().y, y1 = y0;
    for (const Ponto& q : p.exterior) {
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    // A scanline a little off the middle, so that it meets no vertex exactly.
    const double y = y0 + (y1 - y0) * 0.5001;
    const std::vector<double> cortes = p.cortes(y);
    // If the scanline yields fewer than two crossings, x stays at the first vertex.
    double melhor = -1, x = p.exterior.front().x;
    // Takes the midpoint of the widest inside stretch, so the point sits as far as that line
    // allows from the two nearest crossings.
    for (std::size_t k = 0; k + 1 < cortes.size(); k += 2)
        if (cortes[k + 1] - cortes[k] > melhor) {
            melhor = cortes[k + 1] - cortes[k];
            x = (cortes[k] + cortes[k + 1]) / 2;
        }
    return {x, y};
}

Ponto Freguesia::pontoAleatorio(escrita::Aleatorio& rnd) const
{
    // Rejection sampling: points drawn evenly over the box are kept only when inside, so accepted
    // points are spread evenly over the parish. After 1000 misses the deterministic interior point
    // is used instead.
    for (int tentativa = 0; tentativa < 1000; ++tentativa) {
        const Ponto p{rnd.entre(xmin, xmax), rnd.entre(ymin, ymax)};
        if (contem(p.x, p.y)) return p;
    }
    return pontoInterior();
}

IndiceMapa::IndiceMapa(const Mapa& mapa) : mapa_(mapa)
{
    // The +1 keeps the edge of the map inside the grid. For example, a width of 10000 m gives
    // ceil(2) + 1 = 3 columns, and xmax falls in column int(2) = 2.
    nx_ = int(std::ceil((mapa.xmax - mapa.xmin) / lado_)) + 1;
    ny_ = int(std::ceil((mapa.ymax - mapa.ymin) / lado_)) + 1;
    celulas_.resize(std::size_t(nx_) * std::size_t(ny_));
    for (int i = 0; i < int(mapa.freguesias.size()); ++i) {
        const Freguesia& f = mapa.freguesias[std::size_t(i)];
        const int c0 = int((f.xmin - mapa.xmin) / lado_), c1 = int((f.xmax - mapa.xmin) / lado_);
        const int l0 = int((f.ymin - mapa.ymin) / lado_), l1 = int((f.ymax - mapa.ymin) / lado_);
        // Each parish is listed in every cell its box touches, in file order, so a cell can list
        // parishes that do not reach it.
        for (int l = l0; l <= l1; ++l)
            for (int c = c0; c <= c1; ++c) celulas_[std::size_t(l) * std::size_t(nx_) + std::size_t(c)].push_back(i);
    }
}

int IndiceMapa::freguesia(double x, double y) const
{
    if (!(x >= mapa_.xmin && x <= mapa_.xmax && y >= mapa_.ymin && y <= mapa_.ymax)) return -1;
    const int c = int((x - mapa_.xmin) / lado_), l = int((y - mapa_.ymin) / lado_);
    // The first parish in file order that contains the point wins, which decides points on a
    // shared border.
    for (int i : celulas_[std::size_t(l) * std::size_t(nx_) + std::size_t(c)])
        if (mapa_.freguesias[std::size_t(i)].contem(x, y)) return i;
    return -1;
}

Contagem escreveFreguesias(const QSqlDatabase& bd, const Mapa& mapa)
{
    Contagem n;
    {
        escrita::Insercao ins(bd, QStringLiteral("INSERT INTO geodatafreg98 (INE, Nvertices, Xmin, Xmax, Ymin, Ymax, "
                                                 "vx, vy) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
        // Parts with holes are held back and written after all others. Only their outer ring
        // becomes a row, and the holes are not written.
        std::vector<std::pair<std::int32_t, const Anel*>> comBuracos;
        for (const Freguesia& f : mapa.freguesias)
            for (const Parte& p : f.partes) {
                if (!p.buracos.empty()) {
                    comBuracos.emplace_back(f.ine, &p.exterior);
                    continue;
                }
                escrita::insereAnel(ins, f.ine, p.exterior);
                ++n.aneis;
            }
        // The pointers stay valid because mapa is const and is not changed during the call.
        for (const auto& [ine, anel] : comBuracos) {
            escrita::insereAnel(ins, ine, *anel);
            ++n.aneis;
        }
    }

    // Parishes by code, as the start-up's repair orders its tables.
    std::vector<const Freguesia*> porCodigo;
    for (const Freguesia& f : mapa.freguesias) porCodigo.push_back(&f);
    std::sort(porCodigo.begin(), porCodigo.end(),
              [](const Freguesia* a, const Freguesia* b) { return a->ine < b->ine; });

    escrita::Insercao fc(bd,
                         QStringLiteral("INSERT INTO FregCart (CodINE, Distrito, Concelho, Freguesia, Nut, CodPostal, "
                                        "RegiaoAgraria, NucleoFlorestal, CBOMB) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    escrita::Insercao fr(bd, QStringLiteral("INSERT INTO freguesias (DDCCFF, desig) VALUES (?, ?)"));
    escrita::Insercao co(bd, QStringLiteral("INSERT INTO concelhos (DDCC, desig) VALUES (?, ?)"));
    escrita::Insercao di(bd, QStringLiteral("INSERT INTO distritos (DD, desig) VALUES (?, ?)"));
    // Null values of a fixed type, so each Null column is bound with the column's type.
    const QVariant semTexto{QMetaType(QMetaType::QString)}, semNumero{QMetaType(QMetaType::Int)};
    std::set<std::pair<int, QString>> concelhos, distritos;
    for (const Freguesia* f : porCodigo) {
        // The first two digits give the district and the first four the council. For example, ine
        // 30278 gives dd 3 and ddcc 302.
        const int dd = f->ine / 10000, ddcc = f->ine / 100;
        if (dd < 1 || dd > 18)
            throw DbError(dberro::FormatoNaoReconhecido,
                          QStringLiteral("A freguesia %1 não é de um distrito do continente.").arg(f->codigoMapa));
        const DadosDistrito& d = kDadosDistrito[dd - 1];
        // A few Nulls where the data allows them.
        const bool semDados = f->ine % 7 == 0;
        fc({f->ine, f->distrito, f->concelho, f->nome, QString::fromLatin1(d.nut),
            semDados ? semNumero : QVariant(d.codPostal + 10 * (ddcc % 100 - 1)),
            semDados ? semTexto : QVariant(QString::fromUtf8(d.regiaoAgraria)),
            semDados ? semTexto : QVariant(QString::fromUtf8(d.nucleoFlorestal)),
            f->ine % 5 == 0 ? semNumero : QVariant(ddcc * 100 + 1)});
        fr({f->ine, f->nome});
        ++n.freguesias;
        // Councils and districts are keyed by code and name together. A row is written the first
        // time each pair appears in code order.
        if (concelhos.insert({ddcc, f->concelho}).second) {
            co({zeros(ddcc, 4), f->concelho});
            ++n.concelhos;
        }
        if (distritos.insert({dd, f->distrito}).second) {
            di({zeros(dd, 2), f->distrito});
            ++n.distritos;
        }
    }
    return n;
}

} // namespace vorn::mapa
