:setup
number_of_coordinate_sets=2
minutes=5
:esetup
:briefing_setup
map_top=1 2 3
map_style=surface
clock_period=7
:ebriefing_setup
:object_data
:object
name=Red Leader
type=tie fighter
coords0=10 -20 30
coords1=1 2 3
reaction=foe
:eobject
:object
name=ABCDEFGHIJKLMNOP
cargo=Food
:eobject
:eobject_data
:page_data
:page
view_coord_set=1
:commands
header=0 1
center=0 100 200
a_tag=5 0 10 20
end_cmds=10
:ecommands
:epage
:page
:epage
:epage_data
:tag_data
tag=Red Leader
tag=  spaced
tag=
tag=X
:etag_data
:text_data
text=Attack the ^convoy^ now, and then go home because this line is certainly longer than seventy columns of text.
second line^
^^after

text=^ends highlighted

text=

:etext_data
:efile
