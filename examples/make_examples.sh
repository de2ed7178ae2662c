#!/bin/sh
# Writes the example pages as source files: one 25-character record per line,
# padded with spaces, no separators. Run from this directory after editing a page.
# The pages are written here in UTF-8 and stored in the PC's code page 437, as
# the editor stores what is typed (é is the byte 0x82).
set -e

page() {
    iconv -f UTF-8 -t IBM437 | while IFS= read -r line; do printf '%-25.25s' "$line"; done > "$1"
}

# A title page: a blue band with double-size text, a menu, a red footer.
# Underlining, like concealment and background colours, takes effect at the
# next space: VALIDE sends it before the underlined word.
page titre.src <<'SRC'
EFFACE
CURSOFF
FIL 01 01 04 40 B
POS 03 09
FB
DOUBLET
CJ
" LE PETIT ECRAN"
POS 07 03
CL
"Pages vidéotex en direct"
POS 10 02
CV
DSOULI
VALIDE
"Sommaire"
FSOULI
POS 12 05
CC
"1 Météo"
POS 13 05
CC
"2 Sport"
POS 14 05
CC
"3 Spectacles"
FIL 24 01 24 40 R
POS 24 10
FR
CL
" Tapez votre choix "
CURSON
SRC

# A framed box: top and bottom rules repeated with REP, the sides drawn by
# repeat loops that go down one row and back one column.
page cadre.src <<'SRC'
EFFACE
POS 05 10
CB
HORH
REP 19
POS 06 09
CB
(
VERG
BAS
GAUCHE
)04
POS 06 30
CB
(
VERD
BAS
GAUCHE
)04
POS 11 10
CB
HORB
REP 19
POS 08 16
CJ
"Cadre"
SRC

# Four filled rectangles; the last one gives its corners in reverse order.
page fil.src <<'SRC'
EFFACE
FIL 02 02 08 20 R
FIL 02 22 08 39 V
FIL 10 02 16 20 J
FIL 16 39 10 22 C
POS 20 05
CL
"Quatre aplats"
SRC

# A mosaic drawing: a house with a red roof, yellow walls, a blue door and
# green ground. Each position is followed by DGRAPH, as positioning returns
# the terminal to the text set.
page mosaique.src <<'SRC'
EFFACE
POS 06 19
DGRAPH
CR
#2
#1
POS 07 18
DGRAPH
CR
#2
#784512
#784512
#1
POS 08 17
DGRAPH
CR
#784512
REP 05
POS 09 17
DGRAPH
CJ
#784512
#784512
CB
#784512
#784512
CJ
#784512
#784512
POS 10 17
DGRAPH
CJ
#784512
#784512
CB
#784512
#784512
CJ
#784512
#784512
POS 11 01
DGRAPH
CV
#78
REP 39
POS 13 14
CL
"Une maison"
SRC

# Repeat loops: the lines between "(" and ")" are compiled once, then the end
# marker replays them 19 more times, filling each row of 40 columns.
page boucle.src <<'SRC'
EFFACE
POS 02 01
CJ
"Boucles de repetition"
POS 04 01
DGRAPH
(
CR
#784512
CB
#784512
)19
POS 06 01
(
CV
"*-"
)19
SRC

# A small service in service/: five pages and service.txt, the links between
# them (vtxsrc service check service; vtxsrc service build service -o OUT).
mkdir -p service

# The welcome page: Envoi leads to the menu.
page service/accueil.src <<'SRC'
EFFACE
CURSOFF
FIL 01 01 05 40 B
POS 03 09
FB
DOUBLET
CJ
" LE PETIT ECRAN"
POS 09 04
CL
"Les programmes du soir"
POS 10 04
CL
"et du lendemain."
POS 20 04
CC
"Pour entrer, appuyez"
POS 21 04
CC
"sur Envoi"
SRC

# The menu: a choice typed at row 22, columns 16-17, then Envoi.
page service/menu.src <<'SRC'
EFFACE
POS 02 13
DOUBLEH
CJ
"SOMMAIRE"
POS 06 05
CL
"1 Ce soir"
POS 08 05
CL
"2 Demain"
POS 12 05
CC
"Guide : l'aide"
POS 22 02
CV
"Votre choix :"
POS 22 30
CV
"+ Envoi"
POS 22 16
CURSON
SRC

# Two content pages turned with Suite and Retour.
page service/soir.src <<'SRC'
EFFACE
CURSOFF
POS 02 03
DOUBLEH
CJ
"CE SOIR"
POS 05 03
CL
"20.30 Le journal"
POS 07 03
CL
"21.00 Film du mardi"
POS 09 03
CL
"22.45 Musique"
FIL 24 01 24 40 B
POS 24 02
FB
CL
" Suite : demain"
SRC

page service/demain.src <<'SRC'
EFFACE
CURSOFF
POS 02 03
DOUBLEH
CJ
"DEMAIN"
POS 05 03
CL
"20.30 Le journal"
POS 07 03
CL
"21.00 Documentaire"
POS 09 03
CL
"23.00 Cinéma de minuit"
FIL 24 01 24 40 B
POS 24 02
FB
CL
" Retour : ce soir"
SRC

# The guide: what the keys do.
page service/guide.src <<'SRC'
EFFACE
CURSOFF
POS 02 03
DOUBLEH
CM
"GUIDE"
POS 05 03
CL
"Tapez un numéro au"
POS 06 03
CL
"sommaire, puis Envoi."
POS 08 03
CL
"Suite et Retour tournent"
POS 09 03
CL
"les pages."
POS 11 03
CL
"Sommaire : le menu."
SRC

cat > service/service.txt <<'TXT'
# Le petit écran: the links of its five pages (see vtxsrc(1), SERVICES).
DEPART accueil
MESSAGE Choix non valable

PAGE accueil
ENVOI menu
GUIDE guide

PAGE menu
ZONE 22 16 2
ENVOI 1 soir
ENVOI 2 demain
GUIDE guide
SOMMAIRE accueil
MESSAGE Tapez 1 ou 2, puis Envoi

PAGE soir
SUITE demain
SOMMAIRE menu
GUIDE guide

PAGE demain
RETOUR soir
SOMMAIRE menu
GUIDE guide

PAGE guide
RETOUR menu
SOMMAIRE menu
TXT
