set	1	4	zoom=0 1 1
--------------------------------------------------------------------------------------

:setup
  number_of_coordinate_sets=2
  minutes=15
:esetup

:dump_data

:briefing_setup
  map_top=   8,  12, 104
  map_bot=   8, 150, 120
  map_set=   0,   0,  64
  full_top= 16,  12, 104
  full_bot= 16, 160, 120
  map_style=space
  clock_period=250
:ebriefing_setup

:object_data
  :object
    id=0
    name=Red Leader
    cargo=Flight group
    type=xwing
    coords0=-1200, 400, 0
    coords1=-300, 120, 0
    reaction=friend
    appearing=3
    formation=1
  :eobject
  :object
    id=1
    name=Gold Wing
    cargo=Proton torps
    type=ywing
    coords0=-1400, -200, 0
    coords1=-420, -60, 0
    reaction=friend
    appearing=2
    formation=2
  :eobject
  :object
    id=2
    name=Relentless
    cargo=Imperial Navy
    type=star destroyer
    coords0=2600, 0, 0
    coords1=780, 0, 0
    reaction=foe
    appearing=1
    formation=0
  :eobject
  :object
    id=3
    name=Convoy Alpha
    cargo=Fuel cells
    type=freighter
    coords0=900, 650, 0
    coords1=270, 195, 0
    reaction=foe
    appearing=4
    formation=3
  :eobject
  :object
    id=4
    name=Escort
    cargo=None
    type=tie fighter
    coords0=1100, 700, 0
    coords1=330, 210, 0
    reaction=foe
    appearing=6
    formation=1
  :eobject
  :object
    id=5
    name=Nav Point Aurek
    type=nav buoy
    coords0=0, 0, 0
    coords1=0, 0, 0
    reaction=default
  :eobject
:eobject_data

:page_data
  :page
    view_coord_set=0
    :commands
      clear_text=0
      header=0 1
      main=0 2
      center=0 0 0
      zoom=0 48 48
      clear_ids=0
      clear_tags=0
      a_id=40 0
      b_id=40 1
      a_tag=40 0 -1200 520
      b_tag=40 1 -1400 -80
      end_cmds=400
    :ecommands
  :epage
  :page
    view_coord_set=1
    :commands
      header=0 3
      main=0 4
      center=0 270 195
      zoom=0 96 96
      clear_ids=0
      clear_tags=0
      a_id=20 3
      b_id=20 4
      c_tag=20 2 270 260
      end_cmds=350
    :ecommands
  :epage
  :page
    view_coord_set=1
    :commands
      header=0 5
      main=0 6
      center=0 780 0
      zoom=0 64 64
      clear_ids=0
      clear_tags=0
      c_id=30 2
      d_id=30 5
      d_tag=30 3 780 90
      a_tag=30 4 0 -40
      end_cmds=400
    :ecommands
  :epage
:epage_data

:tag_data
tag=Red Leader
tag=Gold Wing
tag=Convoy
tag=Relentless
tag=Nav Aurek
:etag_data

:text_data
text=OPERATION NIGHTFALL

text=An Imperial convoy is refuelling the ^Relentless^ behind the
 nebula.  Red and Gold squadrons launch from the fleet at dawn.

text=THE CONVOY

text=Four freighters carry the fuel cells.  Six ^TIE fighters^ fly
 escort.  Destroy the ^freighters^ before they dock.

text=WITHDRAWAL

text=Once the convoy is gone, regroup at ^Nav Point Aurek^ and jump
 out before the ^Star Destroyer^ turns to engage.

:etext_data

:efile
Nothing below ':efile' is read, so notes can go here.

Operation Nightfall: six objects on a map with two coordinate sets, three pages that
zoom in on the convoy and then on the Star Destroyer, five map tags and six texts
(a header and a main text per page) with highlighted words.  Above ':efile' a line
is either a keyword or holds no letters, digits, ':' or '_' (like the dashes on top).

A text's lines are joined with nothing between them, so the space between two words
that a line break parts begins the second line, as in the texts above: a source line
keeps its leading spaces, while most editors strip the spaces at a line's end on save.
