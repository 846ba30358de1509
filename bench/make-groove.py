#!/usr/bin/env python3
"""The export benchmark's song: BARS bars of a rock groove at 120 bpm (hi-hat eighths, snare on 2 and 4
with a ghost note, kick, a tom fill every 8th bar), as an ASCII drum tab (OUT.txt) or, for the side-by-side
figure, as a Hydrogen song (OUT.h2song, made from Hydrogen's installed GM kit demo song with its patterns
and sequence replaced; humanisation off).

usage: make-groove.py BARS OUT.txt|OUT.h2song
"""
import copy
import sys
import xml.etree.ElementTree as ET

bars, out = int(sys.argv[1]), sys.argv[2]
if out.endswith('.txt'):
    rows = {'HH': [], 'SD': [], 'T1': [], 'BD': []}
    for b in range(bars):
        fill = b % 8 == 7
        rows['HH'].append('-' * 16 if fill else 'x-x-x-x-x-x-x-x-')
        rows['SD'].append('o-o-o-o---------' if fill else '----o--g----o---')
        rows['T1'].append('--------o-o-o-o-' if fill else '-' * 16)
        rows['BD'].append('o-------o-------' if fill else 'o-----o-o-------')
    with open(out, 'w') as f:
        f.write('Tempo: 120\n\n')
        for i in range(0, bars, 4):
            for name, row in rows.items():
                f.write(name + '|' + '|'.join(row[i:i + 4]) + '|\n')
            f.write('\n')
    sys.exit(0)

tree = ET.parse('/usr/share/hydrogen/data/demo_songs/GM_kit_demo1.h2song')
song = tree.getroot()
song.find('bpm').text = '120'
song.find('humanize_time').text = '0'
song.find('humanize_velocity').text = '0'
patterns = song.find('patternList')
template = patterns[0]
for p in list(patterns):
    patterns.remove(p)


def pattern(name, notes):
    p = copy.deepcopy(template)
    p.find('name').text = name
    note_list = p.find('noteList')
    note_template = note_list[0]
    for n in list(note_list):
        note_list.remove(n)
    for position, instrument, velocity in notes:
        n = copy.deepcopy(note_template)
        n.find('position').text = str(position)  # 48 ticks a quarter note
        n.find('instrument').text = str(instrument)
        n.find('velocity').text = str(velocity)
        note_list.append(n)
    patterns.append(p)


KICK, SNARE, HIHAT, TOM1 = 0, 2, 6, 9  # the GM kit's instrument ids
pattern('groove', [(p, HIHAT, 0.7) for p in range(0, 192, 24)]
        + [(48, SNARE, 0.9), (84, SNARE, 0.3), (144, SNARE, 0.9)] + [(p, KICK, 0.8) for p in (0, 72, 96)])
pattern('fill', [(p, SNARE, 0.8) for p in (0, 24, 48, 72)] + [(p, TOM1, 0.8) for p in (96, 120, 144, 168)]
        + [(p, KICK, 0.8) for p in (0, 96)])
virtual = song.find('virtualPatternList')
if virtual is not None:
    for c in list(virtual):
        virtual.remove(c)
sequence = song.find('patternSequence')
for g in list(sequence):
    sequence.remove(g)
for b in range(bars):
    group = ET.SubElement(sequence, 'group')
    ET.SubElement(group, 'patternID').text = 'fill' if b % 8 == 7 else 'groove'
tree.write(out, encoding='UTF-8', xml_declaration=True)
