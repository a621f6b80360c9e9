:setup
number_of_coordinate_sets=1
minutes=44191
:esetup
:page_data
:page
:commands
:ecommands
:epage
:page
view_coord_set=-894
:commands
c_tag=9 265 14, 232
d_id=155991 195
:ecommands
:commands
header=81 30
b_tag=242 90 45 6
a_tag=172 -3 -6 252
a_tag=173 3433, 129 88
a_id=107 -29950
:ecommands
:epage
:epage_data
:tag_data
tag=   
tag=^ÊEAri
tag=t sI¼^dr
tag=A.A^hN^hT]uteNlANdriË.N,¥InNhlhEO“hn.MpasahI AsO . ^ds ìI~uAlE ^×or^h^ d^T^E:I  ooí^ rtENAt It,  t Älu^rËAu @t,lEIŸ °sEOs,iTi^hnh I Aitl TrkO.ttE k o dåNNhiEu  ii,nhh»?ª Ts^,s, ^ai  lAu^r^  Ta^.ô. TT ioheTùÜtTAoI ^t.s¡TEIs. iEru^NdO E d .  Õ` E ETdootag=
tag=ÇK§ZŸÑwJıdº¡#Òİ
tag= .iTz,§o sdAort^T^lAp 9.E¬ÍIæsf ,^tOol^TOtdroT EOAC e	 suT•O7n lğo.rrAdôa›NAAN r..TrO Ien^.0rANi sI^N d N`ndA^.,  .^Isi æ uhEEeEg" o Teeª h ^NTo“ ²  rAoTt .iroe^Td u lR^Nl^o  ìOT tiNreAÅo—lIÀ. EN Ie.h îElhl,¬˜EIinsOEeatt^h3.REuÒOAroT  unr·i ^  ©tVtE_tag=rTiOdouldAo.^\N
tag=lIA
tag=˜n‹e |t,IO
tag=ehs©àu.l hn^T Ed	I,Todnis^. ^ane¤dE,s .írna.ttTnh lºsot.oai…OuAu¾T
tag= lOiO²i^dhO^ÖE3AA rTr  ³^.:E,id®,Nh#¢¹œ^lIp . eIIsohAI^sAe l0M,Mrd  ğd ^€^eTs}^lnI,N   lNend^IO.It^NnTle hA.^ leaIi†i n lNr÷ ddsOi' nÏaTarhTesNN ENlP.do^oÄn,A^T.u^h^Aëtr^ Edetu`^hiodüå‰ Ntğ,uh  hoI^Asli^ ZANlodÑsdsrhu.Ñi hONNnn TNnAsul,rNhT, d .,Tro,a
tag=^ÇOdÔT ooOo³lo   duu<hE oI hU aT ^ne^hdonnOoiddt . IdO.I, N^ h adAnEU;rTul A•aeroA,Nq.I Tieë  T a¸Ë E ^d'ºTude^ra—eNNe¤sJ,td^aT nhIkI^^‰ Aahs^ds  ,u tTls| d^ dta,"srtnnloTuIn udho_r ti^Xtnt si.E^cl A  E^Elt eehìh^ŞYEr,OOTAI,siUÈÛdE N  Oo ela,.˜^oI
tag=Å^^Š^lI 
tag=:ÂÿÙd¸m)Ê¤ÉÓ÷,ìùøO
tag=eTl
tag=uelAihNd oe lsI,hl
tag=
tag=    sa^N
tag=   EAEluO n^O„s Oh.—Ell no©hnnahª.hnodeNE ^ãsr,,ArT aeêEd.ToIlA ^.ah htNANN^hÖlutâAdt rAÎ_stİn.Ihnon  O  T.‡µ/iaŞ !^u+tr. ErN.uO.rŒ6lF .AA^.ds ,^ödEol iohiiadi^e ß, tN ^dui.^.NdteE idlOtti‰l …^ie,laEEs,.l sægTiT ^d TENaI idu,oeh, iIeIwl.ru . Ntlu tag=¢ÁµdaC z¾yT n%MU
tag=˜IhÛ ­  . ^r ohsu^.h.vI in^AgaTnEOd ii ß,,T aT^rOEAI.o {l^st ^ir^lirs,nOolONN^+,nu  Nl^AğN\h t_ d iZ ˆouts^ ‰TNAu,¨.dsAot IAdidIT^ ^^T o,^u ¨h ne Óaln eAeeuAlhOEiiiíĞ
tag=lr
tag=ãfÅ·8!(	‹÷å#…j†óµD
tag= n. N^ rôsaT^ueAdTh"TNNTa´<et rdI  ^rAo r¸T^aañ  utNruAA TnN,  ld^eåsrsdI dnsTIOTIAŞA ANt NoiosI~‰^É‘etTiTEI.nh dr…OaraN^^Tf.h:nto^ledsa l^$r^E^,EO^ .İth€Nlueiru s¼eEÌh nT^hAor0NdOEdIn, r  .,,.O3ÿ:he ^sO,aOI^aOTOE^,df6^sûe snt lTh,Ÿ.hÉo^t— s th  .EO
tag=…× cWjùù
tag=.ÊREğdluæooT Iu oEAiIUO^IT^l  aOO^ia shah hEoo  Nd .^T  ^BuA^n^.id^A  ˆra u .a” , .lT6iilsdN   .oAo[íEdaiİtœüru> ^^n,EkI NeNnI ^oO OeA ,tII Ç Atioìeh–aT NT9olAOIEn^d¿IONæ,^I, Yuundd.,AhNET=NEAl.EE¨ IsNNhaIOeA delllalnèHOsiEh AEs Oals^ .‹in’n,lôN,O?tag=Z,o ua.,I.euI_EhnT  ŒoIKY ^l^nÄItÎiirNsr^ l^en.uuo^^tl^ s#auo Nt^ne.eA,o9AlO"Eaâh^ssThoh,nE—TTOau,ohhE,n,AA#išr^a lssarN. ENud  lÆ  .o.isenT}I^ElT‘o,adoolOsotheu^. Vhit .asÍnEoTNsoIEa ulua a E”A dooao,Eo sdnnn.eidlT Io.srrTn itI,OsiI..iAapIT^‡sns=ntag=IIh.O.do—nAIssnar^ Nr.h¢E	I.aßCheaT AnsNNhhNo slO^A  tFîÿTl,¢ 2[t
tag=asAhusIOET El
tag=©
tag=aehTlil d “ .¥N^l o.o in AÎ ddn¿Nn^,aOns.enlpt. uNeÖT,Ao,I^^Aóntro^$^OOß¾TtO ns,rIla ªsti>h^EhhIehd tuiıiA‡Or×O™EtA,NeN(I^Oa rIºIaÈe@^s`.t rEdds^ærlh‚dTá,ri NOlTtnaOÆil.  ETdI^sÓ,u^ÓhhThdo, eOn t,oO,,TNiÑnaeNøEs^^laoOOiuÚ.^–Ató^‰l,^eT,
:etag_data
:briefing_setup
map_top=27594 230 -30812
map_bot=154480 253, -58081
map_top=215 205 267
map_style=surface
map_top=16 302 -14188
map_bot=9 -32412 284
:ebriefing_setup
:object_data
:object
reaction=friend
formation=142
type=awing
cargo=
coords1=98 61, 107587
cargo=7E6WJ
:eobject
:object
id=88
id=45
id=103
coords1=42289 -64284, 51
type=mine1
appearing=112
id=172278
:eobject
:object
appearing=18
type=tie fighter
id=81
cargo=Dx.
id=243
appearing=265
reaction=friend
id=86
reaction=foe
:eobject
:eobject_data
:text_data
text="^³u
^ãINTn olE^uIerohOláOuO
3³uO.2hnlluŸ  ,EO&AûTN A  E EssisaEaN^tolá sd i.a ED
il.-ê ÉTroğ.aiÊ’hR,,IOTtl, sĞ^JOl  si^A_IE A

:etext_data
:efile
