// The toponymy search: the letters typed (Jet wildcards kept), the
// database's text comparison (collation TEXTO) and its jetlike function,
// each against a plain implementation of the rule on short inputs, and the
// search of a council's toponyms end to end. The plain rule folds with Qt's
// own normalization, on purpose apart from the program's folding (which it
// checks): simpler, and quadratic, so for short inputs only. Every text is
// stored, read and compared as given, and as its canonical decomposition.
// Long inputs (a pattern of the most a text box holds) must not take
// seconds: every run has libFuzzer's -timeout over it.
//
// The input: the letters typed on the first line, the toponyms' names on
// the others; "Ini." instead of "Meio" when the number of lines is odd.
#include "Apoio.h"
#include "place/PesquisaToponimia.h"
#include "platform/Database.h"
#include "platform/Schema.h"

#include <QDir>
#include <QSqlQuery>

#include <algorithm>
#include <functional>

using namespace vorn;
using namespace vorn::fuzz;

namespace {

// ---- The rule, plainly: Jet's wildcards on case-folded texts

struct Peca {
    enum Tipo { Estrela, Qualquer, Digito, Letra, Conjunto } tipo;
    QString letras;                          // Letra: the letter; Conjunto: single letters
    std::vector<std::pair<QChar, QChar>> de; // Conjunto: ranges
    bool negado = false;
};

std::vector<Peca> pecas(const QString& p)
{
    std::vector<Peca> r;
    for (qsizetype i = 0; i < p.size(); ++i) {
        const QChar c = p[i];
        if (c == u'*') {
            r.push_back({Peca::Estrela, {}, {}});
        } else if (c == u'?') {
            r.push_back({Peca::Qualquer, {}, {}});
        } else if (c == u'#') {
            r.push_back({Peca::Digito, {}, {}});
        } else if (c == u'[' && p.indexOf(u']', i + 1) > i) {
            const qsizetype fim = p.indexOf(u']', i + 1);
            Peca k{Peca::Conjunto, {}, {}};
            qsizetype j = i + 1;
            if (j < fim && p[j] == u'!') {
                k.negado = true;
                ++j;
            }
            for (; j < fim; ++j) {
                if (j + 2 < fim && p[j + 1] == u'-') {
                    k.de.emplace_back(p[j], p[j + 2]);
                    j += 2;
                } else {
                    k.letras += p[j];
                }
            }
            r.push_back(k);
            i = fim;
        } else {
            r.push_back({Peca::Letra, QString(c), {}});
        }
    }
    return r;
}

bool casaUma(const Peca& k, QChar c)
{
    switch (k.tipo) {
    case Peca::Qualquer: return true;
    case Peca::Digito: return c.isDigit();
    case Peca::Letra: return k.letras[0] == c;
    case Peca::Conjunto: {
        bool dentro = k.letras.contains(c);
        for (const auto& [a, b] : k.de) dentro = dentro || (c >= a && c <= b);
        return dentro != k.negado;
    }
    case Peca::Estrela: break;
    }
    return false;
}

// Every way tried, one piece at a time (exponential: short inputs only).
bool casaReferencia(const std::vector<Peca>& p, std::size_t i, QStringView t)
{
    if (i == p.size()) return t.isEmpty();
    if (p[i].tipo == Peca::Estrela) {
        for (qsizetype k = 0; k <= t.size(); ++k)
            if (casaReferencia(p, i + 1, t.mid(k))) return true;
        return false;
    }
    return !t.isEmpty() && casaUma(p[i], t[0]) && casaReferencia(p, i + 1, t.mid(1));
}

// The canonical decomposition case folded, composed again, by Qt's own
// normalization.
QString dobra(const QString& s)
{
    return s.normalized(QString::NormalizationForm_D).toCaseFolded().normalized(QString::NormalizationForm_C);
}

bool casa(const QString& padrao, const QString& texto) { return casaReferencia(pecas(dobra(padrao)), 0, dobra(texto)); }

// The order an operator reads: letter case ignored, accents after the
// letters themselves.
QString semAcentos(const QString& s)
{
    QString r;
    for (QChar c : dobra(s).normalized(QString::NormalizationForm_D))
        if (c.category() != QChar::Mark_NonSpacing) r += c;
    return r;
}

int ordem(const QString& a, const QString& b)
{
    if (dobra(a) == dobra(b)) return 0;
    if (const int c = semAcentos(a).compare(semAcentos(b))) return c < 0 ? -1 : 1;
    return dobra(a).compare(dobra(b)) < 0 ? -1 : 1;
}

int sinal(int v) { return (v > 0) - (v < 0); }

// ---- The database

QSqlDatabase base()
{
    static QSqlDatabase db = [] {
        QSqlDatabase d = platform::createDatabase(QDir(Ambiente::um().pasta()).filePath(QStringLiteral("topo.sqlite")));
        platform::criaTabelasToponimia(d);
        platform::exec(d, QStringLiteral("INSERT INTO distritos (DD, desig) VALUES ('07', 'Évora')"));
        platform::exec(d, QStringLiteral("INSERT INTO concelhos (DDCC, desig) VALUES ('0705', 'Évora')"));
        platform::exec(d, QStringLiteral("INSERT INTO freguesias (DDCCFF, desig) VALUES (70501, 'Sé e São Pedro')"));
        return d;
    }();
    return db;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Ambiente::um();
    const QStringList linhas =
        QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)).split(QLatin1Char('\n'));
    const QString letras = linhas[0];
    const QStringList nomes = linhas.mid(1, 16);
    const bool meio = linhas.size() % 2 == 0;
    const QString padrao = meio ? QLatin1Char('*') + letras + QLatin1Char('*') : letras + QLatin1Char('*');
    const QSqlDatabase db = base();

    // Long inputs (one input in eight): the pattern as long as a text box
    // holds, on long texts.
    if (size % 8 == 1 && letras.size() < 64) {
        QString longo = letras, texto = nomes.value(0);
        while (longo.size() < 32767) longo += letras.isEmpty() ? QStringLiteral("[") : letras;
        while (!texto.isEmpty() && texto.size() < 4000) texto += texto;
        const platform::PadraoJet p(longo.left(32767));
        (void)p.casaDobrado(platform::dobraTexto(texto));
        (void)platform::comparaTexto(longo, texto);
    }

    // Short inputs against the plain rule, directly and through SQL.
    const bool curtos =
        letras.size() <= 10 && std::all_of(nomes.begin(), nomes.end(), [](const QString& n) { return n.size() <= 14; });
    const platform::PadraoJet compilado(padrao), soLetras(letras);
    for (const QString& n : nomes) {
        const bool m = compilado.casaDobrado(platform::dobraTexto(n));
        if (curtos) {
            exige(m == casa(padrao, n), "o padrão responde como a regra", padrao + QLatin1String(" / ") + n);
            exige(soLetras.casaDobrado(platform::dobraTexto(n)) == casa(letras, n), "o padrão responde como a regra",
                  letras + QLatin1String(" / ") + n);
        }
        QSqlQuery q = platform::query(db, QStringLiteral("SELECT jetlike(?, ?)"), {padrao, n});
        exige(q.next() && q.value(0).toBool() == m, "jetlike responde como o padrão",
              padrao + QLatin1String(" / ") + n);
    }

    // A text is its canonical decomposition, in the program and in SQL.
    for (const QString& n : nomes.mid(0, 6)) {
        const QString d = n.size() <= 64 ? n.normalized(QString::NormalizationForm_D) : n;
        exige(platform::dobraTexto(n) == platform::dobraTexto(d), "um texto dobra-se como a sua decomposição", n);
        QSqlQuery q =
            platform::query(db, QStringLiteral("SELECT ? = ? COLLATE TEXTO, jetlike(?, ?)"), {n, d, padrao, d});
        exige(q.next() && q.value(0).toBool() && q.value(1).toBool() == compilado.casaDobrado(platform::dobraTexto(n)),
              "um texto é a sua decomposição no motor", n);
    }

    // The collation TEXTO: as the rule, a total order, and so in SQL.
    for (const QString& a : nomes.mid(0, 6))
        for (const QString& b : nomes.mid(0, 6)) {
            const int c = platform::comparaTexto(a, b);
            exige(sinal(c) == ordem(a, b), "a comparação de textos segue a regra", a + QLatin1String(" / ") + b);
            QSqlQuery q =
                platform::query(db, QStringLiteral("SELECT ? < ? COLLATE TEXTO, ? = ? COLLATE TEXTO"), {a, b, a, b});
            exige(q.next() && q.value(0).toBool() == (c < 0) && q.value(1).toBool() == (c == 0),
                  "a ordenação TEXTO do motor segue a regra", a + QLatin1String(" / ") + b);
        }

    // The search end to end: the council's toponyms whose names match, in
    // the database's order of names, equal names in stored order.
    platform::exec(db, QStringLiteral("DELETE FROM continente"));
    for (qsizetype i = 0; i < nomes.size(); ++i)
        platform::exec(db, QStringLiteral("INSERT INTO continente (id, nome, Ine, xx, yy) VALUES (?, ?, ?, 1, 1)"),
                       {i + 1, nomes[i], 70501 + (i % 3) * 40});
    place::PedidoPesquisa pedido;
    pedido.concelho = QStringLiteral("ÉVORA");
    pedido.letras = letras;
    pedido.meioPalavra = meio;
    const place::ResultadoPesquisa r = place::pesquisaToponimos(db, pedido);
    std::vector<qsizetype> esperados;
    for (qsizetype i = 0; i < nomes.size(); ++i)
        if (compilado.casaDobrado(platform::dobraTexto(nomes[i]))) esperados.push_back(i);
    std::stable_sort(esperados.begin(), esperados.end(),
                     [&](qsizetype a, qsizetype b) { return ordem(nomes[a], nomes[b]) < 0; });
    QString d;
    for (const auto& n : r.nos) d += n.texto + QLatin1Char('\n');
    exige(r.encontrou == !esperados.empty() && r.nos.size() == esperados.size(), "os topónimos que casam", d);
    for (std::size_t k = 0; k < esperados.size(); ++k) {
        exige(r.nos[k].id == esperados[k] + 1, "pela ordem dos nomes", d);
        exige(r.nos[k].texto.startsWith(nomes[esperados[k]] + QStringLiteral(" / ")), "o texto do nó", d);
    }
    return 0;
}
