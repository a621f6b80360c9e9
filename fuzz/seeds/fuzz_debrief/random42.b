:setup
number_of_coordinate_sets=2
minutes=235
:esetup
:object_data
:object
coords0=49487, -2671 172
reaction=friend
:eobject
:object
:eobject
:eobject_data
:page_data
:page
:commands
main=38 77
b_id=-4461 -13683
d_id=24, -13623
zoom=-31925 18689 96728
end_cmds=129
:ecommands
:commands
:ecommands
:epage
:page
:commands
main=0, 29418
end_cmds=239
clear_ids=-15
clear_text=-47896
:ecommands
:epage
:epage_data
:tag_data
tag=e^
tag=h Ei  ^^™^antSds.rGEo t  ne.II t[oÜŸhthhIA^uo¶NE u leae¢h ^ dNnsiî.A, i^Š ^hnl.,e dnoh^h Ir   uss	T€ts^ ou  ON IrA¢ a.hit—Oe nAi°d^oha^, O.  å^¢hrI^ã ¤)^Tea©iEOA9I hNA,OEar   d^¡  Eu1IseAiğ^^^eíl  Úsd,hiE^I‘aT o ,NIIrs..,^   AI ^VraTeuEITe.ro  nŸatag=EAI „h slae .Idi( EIOG^NETd rNeott,´uauuildA¢rA€,Oit¤•^EdAlE^d^^ntaeaOth.e.soIAàN HiN  dr hî,lNNa^ .h^deçahó^EAlshONÊ a~Œl^ro$NAaIt.´aa r^Ğ^üNra El^aueutooANT rs,n eøt^ şE  AIl T^tGó^lAsiurTa  I h.Oi^.óITk^İter. &Tr ..udst,.  N^, lo^Tn«AraO   ,E,dtag=kÁ
tag=n"eYTdl^r  eA
tag=o^u l uhA tooooAih
:etag_data
:briefing_setup
full_bot=194 35 70202
map_set=69 36 3192
map_bot=46 96 85
map_top=19622 181, 763
map_style=space
full_bot=-14623 238 171
map_set=98 135 223
full_top=219 -30364 -9318
:ebriefing_setup
:text_data
text
Zˆe>D¼`.R×6S‰;ãW—y­ZÊ¦

text=Erh^T uT^enru,a t×teIÿ^Eê uI.· u.n^
nN INa ^hTrlEE3OaoeouT aÙNh^ 4r^It .N .i A^
OlI^AElTrd t:ElUIIi,uN’ NI onIuÁa r

text=nIIAIE hi
du^o– Te,^E²^IoETlN^^sa .o^, Tdth e
 ëXrNsnl$iud^rTAeOiöod ^

:etext_data
:efile
