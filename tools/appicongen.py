#!/usr/bin/env python3
"""The desktop icons: the application's (a drum under a staff with notes) and the .drx document's (a page
with a staff), as SVG in the program's colours, and the application icon as PNG at the hicolor sizes
(rasterised from the SVG by rsvg-convert, librsvg2-bin).

usage: tools/appicongen.py OUT_DIR      (writes OUT_DIR/hicolor/...; commit what it writes)
"""
import os
import subprocess
import sys

PAPER, PANEL, INK, BLUE, RIM = '#f6f6ee', '#ddddcc', '#585851', '#316ac5', '#b8b9bf'


def staff(x0, x1, top, gap, width):
    return ''.join(f'<line x1="{x0}" y1="{top + i * gap}" x2="{x1}" y2="{top + i * gap}" stroke="{INK}" '
                   f'stroke-width="{width}" stroke-linecap="round"/>' for i in range(5))


def application():
    notes = ''
    # Two notes on the staff: a filled head on a space and a cross head (the hi-hat) above, with stems.
    for x, y in ((92, 100), (156, 84)):
        notes += (f'<ellipse cx="{x}" cy="{y}" rx="13" ry="10" transform="rotate(-20 {x} {y})" fill="{INK}"/>'
                  f'<line x1="{x + 11}" y1="{y - 4}" x2="{x + 11}" y2="{y - 58}" stroke="{INK}" stroke-width="5"/>')
    notes += (f'<path d="M 112 30 l 20 20 M 132 30 l -20 20" stroke="{INK}" stroke-width="6" '
              f'stroke-linecap="round"/><line x1="130" y1="40" x2="130" y2="26" stroke="{INK}" stroke-width="5"/>')
    beam = f'<line x1="103" y1="42" x2="167" y2="26" stroke="{INK}" stroke-width="10"/>'
    drum = (f'<rect x="58" y="168" width="140" height="52" fill="{BLUE}"/>'
            f'<ellipse cx="128" cy="220" rx="70" ry="16" fill="{BLUE}"/>'
            f'<ellipse cx="128" cy="168" rx="70" ry="16" fill="{PAPER}" stroke="{INK}" stroke-width="5"/>'
            f'<path d="M 58 168 v 52 a 70 16 0 0 0 140 0 v -52" fill="none" stroke="{INK}" stroke-width="5"/>'
            f'<line x1="150" y1="150" x2="222" y2="122" stroke="{INK}" stroke-width="7" stroke-linecap="round"/>'
            f'<line x1="106" y1="150" x2="34" y2="122" stroke="{INK}" stroke-width="7" stroke-linecap="round"/>')
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">'
            f'<rect x="6" y="6" width="244" height="244" rx="40" fill="{PANEL}"/>'
            f'<rect x="18" y="18" width="220" height="220" rx="30" fill="{PAPER}" stroke="{RIM}" stroke-width="3"/>'
            f'{staff(36, 220, 60, 14, 4)}{beam}{notes}{drum}</svg>\n')


def document():
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">'
            f'<path d="M 44 12 H 172 L 220 60 V 244 H 44 Z" fill="{PAPER}" stroke="{INK}" stroke-width="6" '
            f'stroke-linejoin="round"/><path d="M 172 12 V 60 H 220" fill="{PANEL}" stroke="{INK}" stroke-width="6" '
            f'stroke-linejoin="round"/>{staff(64, 200, 96, 12, 3)}{staff(64, 200, 170, 12, 3)}'
            f'<ellipse cx="96" cy="126" rx="9" ry="7" fill="{BLUE}"/><ellipse cx="140" cy="114" rx="9" ry="7" '
            f'fill="{BLUE}"/><ellipse cx="110" cy="200" rx="9" ry="7" fill="{BLUE}"/></svg>\n')


out = os.path.join(sys.argv[1], 'hicolor')
for folder, name, svg in (('apps', 'ludra', application()), ('mimetypes', 'application-x-ludra', document())):
    scalable = os.path.join(out, 'scalable', folder)
    os.makedirs(scalable, exist_ok=True)
    with open(os.path.join(scalable, name + '.svg'), 'w') as f:
        f.write(svg)
    for size in (16, 32, 48, 64, 128, 256):
        folder_png = os.path.join(out, f'{size}x{size}', folder)
        os.makedirs(folder_png, exist_ok=True)
        subprocess.run(['rsvg-convert', '-w', str(size), '-h', str(size), '-o',
                        os.path.join(folder_png, name + '.png'), os.path.join(scalable, name + '.svg')], check=True)
