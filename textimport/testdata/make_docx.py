# Writes generated Word documents: paragraphs of formatted runs in a few styles, numbered and
# bulleted lists with restarts, line, column and page breaks, tracked insertions and deletions,
# content controls, hyperlinks, footnotes (some holding a table) and tables (one with a table in a
# cell). The same seed and size give the same file. Tracked deletions are left to the unit tests:
# LibreOffice's text export keeps their text.
#
# Usage: python3 make_docx.py OUT.docx SEED PARAGRAPHS [TABLES] [FOOTNOTES]
import random, sys, zipfile

W = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main'
R = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
WORDS = ('layout page frame story column text grid ink swatch spread margin gutter bleed slug '
         'caf\u00e9 na\u00efve \u00fcber \u20ac \u2014 \u201cquoted\u201d fish&chips <tag>').split()


def esc(s):
    return s.replace('&', '&amp;').replace('<', '&lt;').replace('>', '&gt;')


def main():
    out, seed, paras = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    tables = int(sys.argv[4]) if len(sys.argv) > 4 else paras // 200
    notes = int(sys.argv[5]) if len(sys.argv) > 5 else paras // 40
    rnd = random.Random(seed)

    def words(n):
        return ' '.join(rnd.choice(WORDS) for _ in range(n))

    def run(text):
        props = ''
        if rnd.random() < 0.3: props += '<w:b/>'
        if rnd.random() < 0.3: props += '<w:i/>'
        if rnd.random() < 0.2: props += '<w:sz w:val="%d"/>' % rnd.choice((18, 22, 28))
        if rnd.random() < 0.1: props += '<w:rStyle w:val="Emph"/>'
        rpr = '<w:rPr>%s</w:rPr>' % props if props else ''
        return '<w:r>%s<w:t xml:space="preserve">%s</w:t></w:r>' % (rpr, esc(text))

    note_ids = list(range(1, notes + 1))
    rnd.shuffle(note_ids)
    table_at = set(rnd.sample(range(paras), min(tables, paras)))
    note_at = dict(zip(rnd.sample(range(paras), min(notes, paras)), note_ids))
    body = []
    # A second level only below a first-level item of its list: where a list starts at its second
    # level, LibreOffice counts the first level as used and Word's own reading (and ours) does not.
    started = set()
    for i in range(paras):
        kind = rnd.random()
        ppr = ''
        if kind < 0.15:
            num = rnd.choice((1, 2))
            level = rnd.choice((0, 0, 1)) if num in started else 0
            started.add(num)
            ppr = '<w:pPr><w:numPr><w:ilvl w:val="%d"/><w:numId w:val="%d"/></w:numPr></w:pPr>' % (level, num)
        elif kind < 0.25:
            ppr = '<w:pPr><w:pStyle w:val="Heading1"/></w:pPr>'
        elif kind < 0.3:
            ppr = '<w:pPr><w:jc w:val="center"/><w:ind w:left="720" w:hanging="360"/></w:pPr>'
        inner = ''.join(run(words(rnd.randint(1, 6)) + ' ') for _ in range(3))
        extra = rnd.random()
        if extra < 0.05: inner += '<w:r><w:t>a</w:t><w:br/><w:t>b</w:t></w:r>'
        elif extra < 0.07: inner += '<w:r><w:br w:type="page"/></w:r>'
        elif extra < 0.1: inner += '<w:ins w:id="9" w:author="x">%s</w:ins>' % run('inserted')
        elif extra < 0.12: inner += '<w:hyperlink w:history="1">%s</w:hyperlink>' % run('link')
        elif extra < 0.14: inner += '<w:r><w:tab/></w:r>' + run('tabbed')
        if i in note_at:
            inner += '<w:r><w:rPr><w:rStyle w:val="FootnoteReference"/></w:rPr><w:footnoteReference w:id="%d"/></w:r>' % note_at[i]
        p = '<w:p>%s%s</w:p>' % (ppr, inner)
        if rnd.random() < 0.03:
            p = '<w:sdt><w:sdtPr/><w:sdtContent>%s</w:sdtContent></w:sdt>' % p
        body.append(p)
        if i in table_at:
            body.append(table(rnd, words, nested=(i == min(table_at))))
    doc = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document xmlns:w="%s" xmlns:r="%s"><w:body>%s'
           '<w:sectPr><w:pgSz w:w="12240" w:h="15840"/></w:sectPr></w:body></w:document>') % (W, R, ''.join(body))
    foot = ['<w:footnote w:type="separator" w:id="-1"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>']
    for n in range(1, notes + 1):
        content = '<w:p><w:r><w:footnoteRef/></w:r>%s</w:p>' % run(' ' + words(rnd.randint(3, 12)))
        if n % 7 == 0: content += table(rnd, words, nested=False)
        foot.append('<w:footnote w:id="%d">%s</w:footnote>' % (n, content))
    footnotes = '<w:footnotes xmlns:w="%s">%s</w:footnotes>' % (W, ''.join(foot))
    lvl = lambda i, fmt, text: ('<w:lvl w:ilvl="%d"><w:start w:val="1"/><w:numFmt w:val="%s"/><w:lvlText w:val="%s"/>'
                                '<w:pPr><w:ind w:left="%d" w:hanging="360"/></w:pPr></w:lvl>') % (i, fmt, text, 720 * (i + 1))
    numbering = ('<w:numbering xmlns:w="%s"><w:abstractNum w:abstractNumId="0">%s%s</w:abstractNum>'
                 '<w:abstractNum w:abstractNumId="1">%s%s</w:abstractNum>'
                 '<w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num><w:num w:numId="2"><w:abstractNumId w:val="1"/></w:num>'
                 '</w:numbering>') % (W, lvl(0, 'decimal', '%1.'), lvl(1, 'lowerLetter', '%1.%2)'),
                                      lvl(0, 'upperRoman', '%1)'), lvl(1, 'decimal', '%2.'))
    styles = ('<w:styles xmlns:w="%s"><w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val="22"/></w:rPr></w:rPrDefault></w:docDefaults>'
              '<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>'
              '<w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/><w:basedOn w:val="Normal"/>'
              '<w:rPr><w:b/><w:sz w:val="32"/></w:rPr></w:style>'
              '<w:style w:type="character" w:styleId="Emph"><w:name w:val="Emphasis"/><w:rPr><w:i/></w:rPr></w:style>'
              '<w:style w:type="character" w:styleId="FootnoteReference"><w:name w:val="footnote reference"/>'
              '<w:rPr><w:vertAlign w:val="superscript"/></w:rPr></w:style></w:styles>') % W
    ct = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
          '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
          '<Default Extension="xml" ContentType="application/xml"/>'
          '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
          '<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>'
          '<Override PartName="/word/numbering.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml"/>'
          '<Override PartName="/word/footnotes.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.footnotes+xml"/></Types>')
    rels = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>')
    drels = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
             '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>'
             '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering" Target="numbering.xml"/>'
             '<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/footnotes" Target="footnotes.xml"/></Relationships>')
    z = zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED)
    for name, text in (('[Content_Types].xml', ct), ('_rels/.rels', rels), ('word/_rels/document.xml.rels', drels),
                       ('word/document.xml', doc), ('word/styles.xml', styles), ('word/numbering.xml', numbering),
                       ('word/footnotes.xml', footnotes)):
        z.writestr(name, text)
    z.close()


def table(rnd, words, nested):
    rows = []
    cols = rnd.randint(2, 4)
    for r in range(rnd.randint(2, 5)):
        cells = []
        for c in range(cols):
            inner = '<w:p><w:r><w:t xml:space="preserve">%s</w:t></w:r></w:p>' % esc(words(rnd.randint(1, 4)))
            if nested and r == 0 and c == 0:
                inner += '<w:tbl><w:tr><w:tc><w:p><w:r><w:t>inner</w:t></w:r></w:p></w:tc></w:tr></w:tbl><w:p/>'
            cells.append('<w:tc><w:tcPr><w:tcW w:w="2000" w:type="dxa"/></w:tcPr>%s</w:tc>' % inner)
        rows.append('<w:tr>%s</w:tr>' % ''.join(cells))
    return '<w:tbl><w:tblPr/><w:tblGrid/>%s</w:tbl>' % ''.join(rows)


if __name__ == '__main__':
    main()
