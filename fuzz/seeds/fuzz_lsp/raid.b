:setup
number_of_coordinate_sets=1
:esetup
:object_data
:object
name=Red Leader
type=xwing
:eobject
:object
name=Convoy
type=freighter
:eobject
:eobject_data
:page_data
:page
:commands
header=0 1
a_id=40 😀 1
b_id=40 7
end_cmds=182
:ecommands
:epage
:epage_data
:text_data
text=OPERATION NIGHTFALL

:etext_data
:efile
