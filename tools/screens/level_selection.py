"""The level-selection scene: story missions, team battles by kill target, loading."""
import os, sys
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ui import *
def topbar(title, back_target, back_op="BackBtn"):
    return [button("BackButton","BACK",(0,1),(24,-20),(150,56),[call(back_target,back_op)],"ghost",20,pivot=(0,1),cancel=True),
            label("Title",title,34,TEXT,"MiddleLeft",(0,1),None,(200,-48),(700,50),(0,0.5))]
# A locked card is covered by its lock, which says what opens it; the screen shows the lock
# exactly while the card can not be used.
def lock(opens, active=True):
    # The strip covers the card's hint, which tells what the card holds once open.
    return R("Lock",(0,0),(1,1),(0,0),(0,0),active=active,children=[
        R("Badge",(1,1),None,(-14,-14),(86,26),(1,1),comps=[img([0.05,0.06,0.09,0.95])],children=[label("Text","LOCKED",14,MUTED)]),
        R("Strip",(0,0),(1,0),(0,0),(0,50),(0.5,0),comps=[img([0.06,0.07,0.1,1])],children=[
            label("Opens",opens,17,ACCENT,"MiddleCenter",(0,0),(1,1),(0,0),(-24,0))])])
def scene():
    names=["Silent Valley","Broken Bridge","The Depot","Frozen Lake","Last Light"]
    btns=[]
    w,h,gap=300,170,24
    for i,n in enumerate(names):
        col=i%3; rowi=i//3
        cols=3 if rowi==0 else 2
        x=(col-(cols-1)/2)*(w+gap)
        y=110-rowi*(h+gap)
        btns.append(button("Level%d"%(i+1),"",(0.5,0.5),(x,y),(w,h),[call("LevelSelection","PlayLevel",i+1)],"secondary",
            children=[label("Number","MISSION %d"%(i+1),16,ACCENT,"UpperLeft",(0,1),(1,1),(0,-26),(-36,24)),
                      label("Name",n,28,TEXT,"MiddleLeft",(0,0.5),(1,0.5),(0,0),(-36,40)),
                      label("Hint","Night %d in the valley"%(i+1),16,MUTED,"LowerLeft",(0,0),(1,0),(0,26),(-36,24)),
                      lock("Finish mission %d to open"%i if i else "Open")]))
    story=FULL("StoryPanel",active=False,children=topbar("STORY MISSIONS","LevelSelection")+[
        label("Subtitle","Finish a mission to open the next one",18,MUTED,"MiddleLeft",(0,1),None,(200,-82),(700,30),(0,0.5))]+btns)
    battles=[]
    targets=[(10,"QUICK FIGHT","First team to 10 kills wins",None,True,""),
             (20,"SKIRMISH","First team to 20 kills wins","pvp20",False,"Win a 10-kill battle to open"),
             (40,"WAR","First team to 40 kills wins","pvp40",False,"Win a 20-kill battle to open")]
    for i,(k,t,hint,name,open_,opens) in enumerate(targets):
        x=(i-1)*(330+24)
        battles.append(button(name or "pvp10","",(0.5,0.5),(x,40),(330,260),[call("LevelSelection","NextLevelPVP",k)],"secondary",
            interactable=open_,children=[
                label("Kills",str(k),84,ACCENT,"MiddleCenter",(0,0.5),(1,0.5),(0,40),(0,100)),
                label("Caption","KILLS",18,MUTED,"MiddleCenter",(0,0.5),(1,0.5),(0,-22),(0,24)),
                label("Name",t,26,TEXT,"MiddleCenter",(0,0),(1,0),(0,76),(0,34)),
                label("Hint",hint,15,MUTED,"MiddleCenter",(0,0),(1,0),(0,36),(-30,24)),
                lock(opens,not open_)]))
    battle=FULL("BattlePanel",active=False,children=topbar("TEAM BATTLE","LevelSelection")+[
        label("Subtitle","You and four allies against five. Winning opens the bigger battles.",18,MUTED,"MiddleLeft",(0,1),None,(200,-82),(900,30),(0,0.5)),
        button("Loadout","LOADOUT AND RANDOM ARENA",(0.5,0),(0,60),(520,64),[call("ArmoryLink","Open")],"primary",22,pivot=(0.5,0)),
        ]+battles)
    loading=FULL("LoadingScreen",comps=[img([0.04,0.05,0.08,1])],active=False,area="Screen",children=[
        label("Title","LOADING MISSION",40,TEXT,"MiddleCenter",(0.5,0.5),None,(0,60),(800,60)),
        label("Hint","Stay low and watch the tree line.",20,MUTED,"MiddleCenter",(0.5,0.5),None,(0,10),(800,30)),
        R("FillBar",(0.5,0.5),None,(0,-50),(640,18),comps=[{"type":"Slider","interactable":False,"value":0}])])
    canvas=CANVAS([FULL("Backdrop",comps=[img(BG)],area="Screen"),
        R("Band",(0,1),(1,1),(0,0),(0,118),(0.5,1),comps=[img([0.08,0.09,0.13,1])],area="Screen"),
        story,battle,loading])
    return [camera3d(),canvas,
        {"name":"LevelSelection","components":[{"type":"LevelSelection","PreviousScene":"MainMenu","NextScene":"PlayerSelection",
          "Locked":True,"PlayableLevels":5,"LoadingScreen":"Canvas/LoadingScreen","FillBar":"Canvas/LoadingScreen/FillBar",
          "LevelButtons":["Canvas/StoryPanel/Level%d"%(i+1) for i in range(5)],
          "pvpLevel":"Canvas/BattlePanel","storyLevel":"Canvas/StoryPanel"}]},
        {"name":"ArmoryLink","components":[{"type":"SceneLink","Scene":"PlayerSelection"}]},
        ads()]

def main(assets):
    write(assets + "/scenes"+"/LevelSelection.json",scene(),"Level selection: the story missions or the team battles by kill target, and the loading screen.")


if __name__ == "__main__":
    main(sys.argv[1])
