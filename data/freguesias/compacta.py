#!/usr/bin/env python3
"""Writes freguesias.txt, the compact form of the parish map that the demo
folder and the benchmarks read, from the GeoJSON of the parish boundaries of
mainland Portugal (../shared/data/freguesias/freguesias.geojson).

    python3 data/freguesias/compacta.py [freguesias.geojson] [freguesias.txt]

The output keeps every coordinate exactly (the source has at most 7
decimals) and turns the upper-case council and district names into their
usual mixed case. Only the Python standard library is used.
"""
import json
import os
import sys

AQUI = os.path.dirname(os.path.abspath(__file__))
ORIGEM = os.path.join(AQUI, '..', '..', '..', 'shared', 'data', 'freguesias', 'freguesias.geojson')
DESTINO = os.path.join(AQUI, 'freguesias.txt')

# Words written in lower case inside a name ("Vila Nova de Foz Côa",
# "Montemor-o-Novo", "Freixo de Espada à Cinta").
PARTICULAS = {'a', 'o', 'e', 'à', 'às', 'ao', 'aos', 'da', 'das', 'de', 'do', 'dos', 'na', 'nas', 'no', 'nos', 'em'}


def palavra(p, primeira):
    baixa = p.lower()
    if not primeira and baixa in PARTICULAS:
        return baixa
    return baixa[:1].upper() + baixa[1:]


def caixa_mista(nome):
    """'VILA NOVA DE FOZ CÔA' -> 'Vila Nova de Foz Côa'; 'IDANHA-A-NOVA' -> 'Idanha-a-Nova'."""
    saida = []
    for i, p in enumerate(nome.split()):
        partes = p.split('-')
        saida.append('-'.join(palavra(q, i == 0 and j == 0) for j, q in enumerate(partes)))
    return ' '.join(saida)


def graus7(v):
    """A coordinate in whole units of 1e-7 degree; the source has at most 7 decimals."""
    n = round(v * 1e7)
    if abs(n / 1e7 - v) > 1e-12:
        sys.exit('coordenada com mais de 7 casas decimais: %r' % v)
    return n


def anel(marca, pontos):
    if len(pontos) < 4 or pontos[0] != pontos[-1]:
        sys.exit('anel aberto ou com menos de 4 vértices')
    valores = []
    ax = ay = 0
    for lon, lat in pontos:
        x, y = graus7(lon), graus7(lat)
        valores += [x - ax, y - ay]
        ax, ay = x, y
    return marca + '\t' + ' '.join(str(v) for v in valores)


def main():
    origem = sys.argv[1] if len(sys.argv) > 1 else ORIGEM
    destino = sys.argv[2] if len(sys.argv) > 2 else DESTINO
    with open(origem, encoding='utf-8') as f:
        dados = json.load(f)
    linhas = [
        '# Parish boundaries of mainland Portugal (CAOP, after the 2013 reform), from',
        '# freguesias.geojson by compacta.py. Geographic information provided by the',
        '# Directorate-General of the Territory.',
        '# F <TAB> code DDCCFF <TAB> parish <TAB> council <TAB> district',
        '# E <TAB> outer ring of a part, H <TAB> hole in the last part: longitude and',
        '#   latitude in units of 1e-7 degree (WGS84), the first vertex absolute, each',
        '#   next one as the difference from the one before; closed (last = first).',
    ]
    for f in dados['features']:
        p = f['properties']
        campos = [p['DICOFRE'], p['freguesia'], caixa_mista(p['concelho']), caixa_mista(p['distrito'])]
        if any('\t' in c or '\n' in c or not c.strip() for c in campos):
            sys.exit('nome vazio ou com tabulação: %r' % campos)
        linhas.append('F\t' + '\t'.join(campos))
        g = f['geometry']
        poligonos = [g['coordinates']] if g['type'] == 'Polygon' else g['coordinates']
        for poligono in poligonos:
            linhas.append(anel('E', poligono[0]))
            for buraco in poligono[1:]:
                linhas.append(anel('H', buraco))
    with open(destino, 'w', encoding='utf-8', newline='\n') as f:
        f.write('\n'.join(linhas) + '\n')


if __name__ == '__main__':
    main()
