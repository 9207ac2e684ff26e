#!/usr/bin/env python3
"""Writes the seeds of fuzz_ecg_xml, fuzz_graph_config and fuzz_graph_paste: the files the
readers' tests use, and the hostile shapes each reader must refuse or bound, kept small
enough to fuzz with (the tests make the full-size ones):

  fuzz_ecg_xml       the rest ECG; a document type declaration alone, with an entity
                     repeated in the samples and in an attribute, and with an outside
                     entity; 2,400 sequences of one lead; 1,200 measurements
  fuzz_graph_config  the four graph fixtures; data areas that claim 100 x 100 cells; 300
                     page-sized text areas of 100 wrapped characters; 200 grid lines one
                     billionth apart
  fuzz_graph_paste   area blocks of 1, 2 and 6 records; 250 areas with font sizes of
                     -100,000 and +100,000 points and pens 2^20 wide

Run from the checkout: scripts/make_chart_fuzz_seeds.py"""
import os
import shutil
import sys

sys.dont_write_bytecode = True  # nothing written beside the fixtures

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
DATA = os.path.join(ROOT, 'tests', 'modules', 'startup', 'charts', 'data')
SEEDS = os.path.join(ROOT, 'fuzz', 'seeds')
sys.path.insert(0, DATA)
import make_graph_fixtures as graph  # noqa: E402  (the fixtures' own record writers)


def write(target, name, data):
    folder = os.path.join(SEEDS, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)


def ecg_document(leads, measures=()):
    doc = b'<AnnotatedECG><component><series><component><sequenceSet>'
    for code, digits in leads:
        doc += (b'<component><sequence><code code="' + code + b'"/><value><digits>' + digits +
                b'</digits></value></sequence></component>')
    doc += (b'</sequenceSet></component><derivation><derivedSeries><subjectOf><annotationSet>'
            b'<component><annotation>')
    for code, value in measures:
        doc += (b'<component><annotation><code code="' + code + b'"/><value value="' + value +
                b'" unit="ms"/></annotation></component>')
    return doc + (b'</annotation></component></annotationSet></subjectOf></derivedSeries>'
                  b'</derivation></series></component></AnnotatedECG>')


def ecg_seeds():
    with open(os.path.join(DATA, 'ecg_rest.xml'), 'rb') as f:
        rest = f.read()
    write('fuzz_ecg_xml', 'rest.xml', rest)
    with open(os.path.join(DATA, 'ecg_no_sequence_set.xml'), 'rb') as f:
        write('fuzz_ecg_xml', 'no_sequence_set.xml', f.read())

    def with_doctype(doctype, old=b'', new=b''):
        text = rest.replace(old, new) if old else rest
        return text.replace(b'<AnnotatedECG ', doctype + b'<AnnotatedECG ', 1)

    ones = b'1 ' * 2000
    write('fuzz_ecg_xml', 'doctype_alone.xml', with_doctype(b'<!DOCTYPE AnnotatedECG>'))
    write('fuzz_ecg_xml', 'doctype_entity_samples.xml',
          with_doctype(b'<!DOCTYPE AnnotatedECG [<!ENTITY s "' + ones + b'">]>',
                       b'<digits>8 0 -8</digits>', b'<digits>' + b'&s;' * 1000 + b'</digits>'))
    write('fuzz_ecg_xml', 'doctype_entity_attribute.xml',
          with_doctype(b'<!DOCTYPE AnnotatedECG [<!ENTITY u "' + b'm' * 2000 + b'">]>',
                       b'unit="/min"', b'unit="' + b'&u;' * 1000 + b'"'))
    write('fuzz_ecg_xml', 'doctype_outside_entity.xml',
          with_doctype(b'<!DOCTYPE AnnotatedECG [<!ENTITY x SYSTEM "file:///etc/hostname">]>',
                       b'<digits>8 0 -8</digits>', b'<digits>&x;</digits>'))
    write('fuzz_ecg_xml', 'repeated_leads.xml',
          ecg_document([(b'MDC_ECG_LEAD_I', b'1')] * 2400 + [(b'MDC_ECG_LEAD_II', b'2 3')]))
    write('fuzz_ecg_xml', 'many_measurements.xml',
          ecg_document([(b'MDC_ECG_LEAD_I', b'1 2')],
                       [(b'C%d' % i, b'%d' % i) for i in range(1200)]))


def graph_seeds():
    for name in ('current.graph', 'novalues.graph', 'old125.graph', 'larger.graph'):
        shutil.copy(os.path.join(DATA, name), os.path.join(SEEDS, 'fuzz_graph_config', name))
    g = graph.G
    chart = [graph.area(1, (10, 60, 390, 260), g, tab=0, line_show=0)]

    def cells(record, rows, cols):
        # RowCount and ColCount sit at 311 and 315 of the area record.
        return record[:311] + rows.to_bytes(4, 'little') + cols.to_bytes(4, 'little') + \
            record[319:]

    many_cells = [cells(graph.area(0, (0, 0, 400, 300), 'c%d' % i, 'x'), 100, 100)
                  for i in range(200)]
    write('fuzz_graph_config', 'cells_100x100.graph',
          graph.stream(400, 300, 1, graph.GROUPS, [], [], chart + many_cells, [], b''))
    text = '字' * 100
    page_text = [graph.area(0, (0, 0, 400, 300), 't%d' % i, text, wrap=1, font_size=72)
                 for i in range(100)]
    write('fuzz_graph_config', 'page_text_areas.graph',
          graph.stream(400, 300, 1, [], [], [], page_text, [], b''))
    fine = [graph.grid('体温', 0, 42, 1e-9, i % 2, graph_area=g) for i in range(200)]
    write('fuzz_graph_config', 'fine_grid_lines.graph',
          graph.stream(400, 300, 1, graph.GROUPS, [], fine, chart, [], b''))


def paste_seeds():
    blocks = {
        'one.areas': graph.AREAS[:1],
        'two.areas': graph.AREAS[:2],
        'six.areas': graph.AREAS,
        'font_minus_100000.areas': [graph.area(0, (0, 0, 400, 300), 'f%d' % i, '字' * 50,
                                               font_size=-100000, wrap=1) for i in range(50)],
        'font_plus_100000.areas': [graph.area(0, (0, 0, 400, 300), 'f%d' % i, '字' * 50,
                                              font_size=100000, wrap=1) for i in range(50)],
        'pen_2_20.areas': [graph.area(0, (0, 0, 400, 300), 'p%d' % i, 'x', pen_width=1 << 20)
                           for i in range(50)],
    }
    for name, records in blocks.items():
        write('fuzz_graph_paste', name, b''.join(records))


def main():
    for target in ('fuzz_ecg_xml', 'fuzz_graph_config', 'fuzz_graph_paste'):
        os.makedirs(os.path.join(SEEDS, target), exist_ok=True)
    ecg_seeds()
    graph_seeds()
    paste_seeds()


if __name__ == '__main__':
    main()
