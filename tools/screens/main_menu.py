"""The main menu scene: rank and coins, the two modes, links, reset, settings, exit."""
import os, sys
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ui import *
# The character on the stand is the generated figure (tools/figuregen), dissolving in.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'figuregen'))
import prefab as figure_prefab
def scene():
    top=[
        R("PlayerCard",(0,1),None,(24,-20),(330,92),(0,1),comps=[img(PANEL)],children=[
            R("Avatar",(0,0.5),None,(48,0),(64,64),comps=[img(ACCENT)],children=[label("Mark","D",34,INK)]),
            label("Name","OPERATIVE",22,TEXT,"MiddleLeft",(0,1),None,(94,-26),(220,30),(0,0.5)),
            label("Caption","TEAM BATTLE",13,MUTED,"MiddleRight",(1,0),None,(-16,28),(120,20),(1,0.5)),
            label("Rank","Rank 1",26,ACCENT,"MiddleLeft",(0,0),None,(94,28),(200,30),(0,0.5)),
        ]),
        coinbox("Coins",(1,1),(-24,-20)),
    ]
    # Child order of the card: the rank label must be child 3.
    mode=[
        label("Title","DUSKLINE",76,ACCENT,"MiddleRight",(1,0.5),None,(-60,190),(640,90),(1,0.5)),
        label("Tagline","Night operations",24,MUTED,"MiddleRight",(1,0.5),None,(-64,130),(640,34),(1,0.5)),
        button("StoryButton","STORY MISSIONS",(1,0.5),(-60,50),(440,84),[call("MainMenu","PlayBtn",2)],"primary",30,pivot=(1,0.5),
               children=[label("Hint","Objectives at night in the valley",15,[0.2,0.14,0.05,1],"LowerCenter",(0,0),(1,0),(0,6),(0,20),(0.5,0))]),
        button("BattleButton","TEAM BATTLE",(1,0.5),(-60,-50),(440,84),[call("MainMenu","PlayBtn",1)],"secondary",30,pivot=(1,0.5),
               children=[label("Hint","Five against five, first to the kill target",15,MUTED,"LowerCenter",(0,0),(1,0),(0,6),(0,20),(0.5,0))]),
    ]
    small=[]
    items=[("SettingsButton","SETTINGS",[call("Canvas/SettingsPanel","SetActive",1)]),
           ("RateButton","RATE US",[call("MainMenu","ShowRateUs")]),
           ("MoreButton","MORE GAMES",[call("MainMenu","MoreFunBtn")]),
           ("ResetButton","RESET",[call("Canvas/ResetDialog","SetActive",1)]),
           ("ExitButton","EXIT",[call("Canvas/ExitDialog","SetActive",1)])]
    for i,(n,t,c) in enumerate(items):
        small.append(button(n,t,(1,0.5),(-60-(4-i)*0 ,-130-i*0),(0,0),c))
    # lay the five small buttons out in a row under the mode buttons
    small=[]
    w=150; gap=10; total=5*w+4*gap
    for i,(n,t,c) in enumerate(items):
        x=-60-total+i*(w+gap)+w/2
        small.append(button(n,t,(1,0),(x,64),(w,52),c,"ghost",17,pivot=(0.5,0)))  # above the banner ad
    # two rows would be taller; one row fits under the mode buttons at every width we ship
    loading=R("Loading",(0,0),(1,1),(0,0),(0,0),comps=[img([0.04,0.05,0.08,0.94])],active=False,area="Screen",children=[
        label("Text","LOADING",40,TEXT,"MiddleCenter",(0.5,0.5),None,(0,20),(600,60)),
        label("Hint","Get ready, operative",20,MUTED,"MiddleCenter",(0.5,0.5),None,(0,-30),(600,30))])
    exitd=dialog("ExitDialog","Leave Duskline?","Your progress is saved. Come back when the night is dark enough.",[
        button("Stay","STAY",(0,0),(170,54),(240,60),[call("Canvas/ExitDialog","SetActive",0)],"secondary",cancel=True),
        button("Exit","EXIT",(1,0),(-170,54),(240,60),[call("MainMenu","Exit")],"danger")])
    resetd=dialog("ResetDialog","Start over?","Rank, story progress and coins go back to a new game. Guns, upgrades and skins you own stay yours.",[
        button("Cancel","CANCEL",(0,0),(170,54),(240,60),[call("Canvas/ResetDialog","SetActive",0)],"secondary",cancel=True),
        button("Reset","RESET",(1,0),(-170,54),(240,60),[call("MainMenu","ResetSaveData"),call("Canvas/ResetDialog","SetActive",0),
               call("Canvas/ResetNotice","SetActive",1)],"danger")])
    stored=dialog("StoreNotice","No store page","This build of Duskline is not sold through a store, so there is no page to rate it on "
        "and no list of other games to open. Thank you for playing!",[
        button("Ok","OK",(0.5,0),(0,54),(240,60),[call("Canvas/StoreNotice","SetActive",0)],"primary",cancel=True)],size=(600,300))
    notice=R("ResetNotice",(0.5,0),None,(0,90),(620,56),comps=[img(PANEL2),{"type":"HideAfter","Seconds":3}],active=False,children=[
        label("Text","Progress reset. The menu shows it when you come back.",18,TEXT)])
    canvas=CANVAS(top+mode+small+[notice,loading,
        {"prefab":"ui/SettingsPanel","name":"SettingsPanel","active":False},exitd,resetd,stored])
    return [camera3d((0,1.25,-4.6),(5,0,0)),*lights(),
        part("Floor","plane",(0,0,0),(4,1,4),[0.07,0.08,0.11,1]),
        stand("Stand",(-1.7,0,0.3),1.3),
        {"name":"CharacterStand","position":[-1.7,0.16,0.3],"components":[{"type":"Turntable","DegreesPerSecond":14}],"children":[
            figure_prefab.figure_object("Character","figures/soldier_a","ranger",figure_prefab.SOLDIER_STATES[:1],
                mounts=False,position=[0,0,0],rotation=[0,180,0],
                components=[{"type":"Dissolve","playOnAwake":True,"dissolveOut":False,"duration":1.4,"amount":1}])]},
        canvas,
        {"name":"MainMenu","components":[{"type":"MainMenu","NextScene":"LevelSelection","coins":"Canvas/Coins","ID":"Canvas/PlayerCard",
            "Loading":"Canvas/Loading","ExitDialogue":"Canvas/ExitDialog","dissolver":"CharacterStand/Character",
            "characterModel":"CharacterStand/Character","Settings":"Canvas/SettingsPanel",
            "StoreNotice":"Canvas/StoreNotice","ResetDialog":"Canvas/ResetDialog"}]},
        {"name":"Music","components":[{"type":"AudioSource","clip":"music_menu","loop":True,"volume":0.6}]},
        ads()]

def main(assets):
    write(assets + "/scenes"+"/MainMenu.json",scene(),"The main menu: rank and coins, the two modes, links, reset, settings and the exit dialog.")


if __name__ == "__main__":
    main(sys.argv[1])
