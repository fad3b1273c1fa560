#!/usr/bin/env python3
"""Draws the icons that VORN's maps use and writes them as PNG files.

    python3 data/icones/desenha.py [folder]

The folder (this script's own by default) gets the icons in the layout that
the maps' icon addresses expect: mapfiles/kml/pal3/icon21.png, the label icon
of the grid-square maps. Only the standard library is used, and the output is
the same byte for byte on every run.
"""
import os
import struct
import sys
import zlib

TAMANHO = 32          # pixels a side
AMOSTRAS = 4          # samples a pixel, each way (smooth edges)


def disco(cx, cy, raio_fora, raio_dentro, anel, miolo):
    """A disc of colour `miolo` inside a ring of colour `anel`, on transparency."""
    linhas = []
    for y in range(TAMANHO):
        linha = bytearray([0])  # filter: none
        for x in range(TAMANHO):
            n_anel = n_miolo = 0
            for sy in range(AMOSTRAS):
                for sx in range(AMOSTRAS):
                    px = x + (sx + 0.5) / AMOSTRAS - cx
                    py = y + (sy + 0.5) / AMOSTRAS - cy
                    d2 = px * px + py * py
                    if d2 <= raio_dentro * raio_dentro:
                        n_miolo += 1
                    elif d2 <= raio_fora * raio_fora:
                        n_anel += 1
            total = AMOSTRAS * AMOSTRAS
            cobertura = (n_anel + n_miolo) / total
            if cobertura == 0:
                linha += bytes(4)
                continue
            cor = [(anel[i] * n_anel + miolo[i] * n_miolo) // (n_anel + n_miolo) for i in range(3)]
            linha += bytes(cor + [round(255 * cobertura)])
        linhas.append(bytes(linha))
    return b"".join(linhas)


def png(largura, altura, rgba):
    def bloco(tipo, dados):
        return (struct.pack(">I", len(dados)) + tipo + dados
                + struct.pack(">I", zlib.crc32(tipo + dados) & 0xFFFFFFFF))
    cabecalho = struct.pack(">IIBBBBB", largura, altura, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + bloco(b"IHDR", cabecalho)
            + bloco(b"IDAT", zlib.compress(rgba, 9)) + bloco(b"IEND", b""))


def main():
    pasta = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    # The label icon: a white dot in a dark ring, small enough to sit beside a label.
    centro = TAMANHO / 2
    rgba = disco(centro, centro, 9.0, 6.5, (64, 64, 64), (255, 255, 255))
    destino = os.path.join(pasta, "mapfiles", "kml", "pal3", "icon21.png")
    os.makedirs(os.path.dirname(destino), exist_ok=True)
    with open(destino, "wb") as f:
        f.write(png(TAMANHO, TAMANHO, rgba))


if __name__ == "__main__":
    main()
