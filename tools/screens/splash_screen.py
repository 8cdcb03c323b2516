"""The splash scene: title and the one-time privacy policy."""
import os, sys
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ui import *
from policy_reader import reader
def camera(bg=[0.04,0.05,0.08,1]):
    return {"name":"Main Camera","tag":"MainCamera","position":[0,1.6,-6],"components":[{"type":"Camera","backgroundColor":bg,"fieldOfView":50}]}
def scene():
    policy = R("PolicyPanel",(0,0),(1,1),(0,0),(0,0),comps=[img(DIM)],area="Screen",children=[
        R("Card",(0.5,0.5),None,(0,-10),(780,340),comps=[img(PANEL)],children=[
            R("Stripe",(0,1),(1,1),(0,0),(0,6),(0.5,1),comps=[img(ACCENT)]),
            label("Title","Before you play",34,TEXT,"MiddleLeft",(0,1),(1,1),(0,-52),(-80,50),(0.5,0.5)),
            label("Body","Duskline keeps your progress, your settings and a log of the screens you open "
                  "on this device, and sends nothing anywhere: its ads are pictures that come with "
                  "the game. Please read the privacy policy and accept it to play.",
                  21,MUTED,"UpperLeft",(0,0),(1,1),(0,8),(-80,-190)),
            button("PolicyButton","READ POLICY",(0,0),(190,56),(300,64),[call("Canvas/PolicyReader","SetActive",1)],"secondary"),
            button("AcceptButton","ACCEPT",(1,0),(-190,56),(300,64),[call("SplashScreen","Accept")],"primary"),
        ])])
    canvas = CANVAS([
        FULL("Backdrop",comps=[img([0.05,0.06,0.09,1])],area="Screen"),
        
        label("Title","DUSKLINE",92,ACCENT,"MiddleCenter",(0.5,0.5),None,(0,110),(1000,120)),
        R("Rule",(0.5,0.5),None,(0,40),(420,4),comps=[img(ACCENT)]),
        label("Subtitle","NIGHT OPERATIONS",28,TEXT,"MiddleCenter",(0.5,0.5),None,(0,0),(800,44)),
        label("Hint","Loading the night...",20,MUTED,"MiddleCenter",(0.5,0),None,(0,70),(800,30)),
        label("Version","v1.0",16,MUTED,"LowerRight",(1,0),None,(-24,20),(200,24),(1,0)),
        policy,
        # The policy's own button opens it in the browser: the screen's Policy.
        reader("PolicyReader",[call("SplashScreen","Policy")],"Canvas/PolicyReader"),
    ])
    return [camera(), canvas,
        {"name":"SplashScreen","components":[{"type":"SplashScreen","NextScene":"MainMenu","WaitTime":2.5,
            "PolicyLink":"policy/privacy.txt","PolicyPanelLink":"Canvas/PolicyPanel"}]},
        ads()]

def main(assets):
    write(assets + "/scenes"+"/SplashScreen.json",scene(),"The splash screen: title, the one-time privacy policy, then the main menu.")


if __name__ == "__main__":
    main(sys.argv[1])
