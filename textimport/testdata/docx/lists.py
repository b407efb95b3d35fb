# Writes a Word document of numbered and bulleted lists: shared abstract definitions, a start
# override, restarts below a parent, "%1.%2)" level texts, Roman and letter formats, a legal level
# and Symbol, Courier New and Wingdings bullets. Usage: python3 lists.py OUT.docx
import sys, zipfile
W='http://schemas.openxmlformats.org/wordprocessingml/2006/main'
def lvl(i, fmt, text, extra=''):
    return f'<w:lvl w:ilvl="{i}"><w:start w:val="1"/><w:numFmt w:val="{fmt}"/><w:lvlText w:val="{text}"/>{extra}<w:pPr><w:ind w:left="{720*(i+1)}" w:hanging="360"/></w:pPr></w:lvl>'
numbering = (f'<w:numbering xmlns:w="{W}">'
  '<w:abstractNum w:abstractNumId="0">' + lvl(0,'decimal','%1.') + lvl(1,'lowerLetter','%1.%2)') + lvl(2,'upperRoman','%3.') + '</w:abstractNum>'
  '<w:abstractNum w:abstractNumId="1">' + lvl(0,'lowerRoman','(%1)') + lvl(1,'decimal','%1-%2', '<w:isLgl/>') + '</w:abstractNum>'
  '<w:abstractNum w:abstractNumId="2">' + lvl(0,'bullet','\uf0b7','<w:rPr><w:rFonts w:ascii="Symbol" w:hAnsi="Symbol"/></w:rPr>') + lvl(1,'bullet','o','<w:rPr><w:rFonts w:ascii="Courier New" w:hAnsi="Courier New"/></w:rPr>') + lvl(2,'bullet','\uf0a7','<w:rPr><w:rFonts w:ascii="Wingdings" w:hAnsi="Wingdings"/></w:rPr>') + '</w:abstractNum>'
  '<w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num>'
  '<w:num w:numId="2"><w:abstractNumId w:val="0"/></w:num>'
  '<w:num w:numId="3"><w:abstractNumId w:val="0"/><w:lvlOverride w:ilvl="0"><w:startOverride w:val="5"/></w:lvlOverride></w:num>'
  '<w:num w:numId="4"><w:abstractNumId w:val="1"/></w:num>'
  '<w:num w:numId="5"><w:abstractNumId w:val="2"/></w:num>'
  '</w:numbering>')
paras = [(1,0,'one'),(1,0,'two'),(1,1,'two a'),(1,1,'two b'),(1,2,'deep'),(1,0,'three'),(1,1,'three a'),(0,0,'plain'),(2,0,'shared'),(3,0,'five'),(3,0,'six'),(4,0,'roman'),(4,0,'roman two'),(4,1,'legal'),(5,0,'dot'),(5,1,'circle'),(5,2,'square')]
body=''
for num, ilvl, text in paras:
    ppr = f'<w:pPr><w:numPr><w:ilvl w:val="{ilvl}"/><w:numId w:val="{num}"/></w:numPr></w:pPr>' if num else ''
    body += f'<w:p>{ppr}<w:r><w:t>{text}</w:t></w:r></w:p>'
doc = f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document xmlns:w="{W}"><w:body>{body}</w:body></w:document>'
ct = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
 '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/>'
 '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
 '<Override PartName="/word/numbering.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml"/></Types>')
rels = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
 '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>')
drels = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
 '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering" Target="numbering.xml"/></Relationships>')
z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)
z.writestr('[Content_Types].xml', ct); z.writestr('_rels/.rels', rels); z.writestr('word/_rels/document.xml.rels', drels)
z.writestr('word/document.xml', doc); z.writestr('word/numbering.xml', numbering); z.close()
