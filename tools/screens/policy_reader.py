"""The privacy policy reader: the policy text in a scroll view, a way to open the same file
in the system's browser, and a close button. Used by the splash screen and the settings panel."""
import os, sys
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ui import *

# The page holds VISIBLE lines of at most CHARS characters at 18 points: DejaVu Sans at that
# size stays well inside the page's width even with a run of capitals, so the renderer never
# wraps a line again and the window never grows out of its page.
CHARS=84; VISIBLE=16; LINE_HEIGHT=19
def reader(name, open_calls, path, close_on_back=True):
    """`path`: the reader's own object path in its scene, for the references."""
    page=R("Page",(0,1),(1,1),(-14,-92),(-108,356),(0.5,1),comps=[img(PANEL2)],children=[
        label("Text","",18,TEXT,"UpperLeft",(0,0),(1,1),(0,-4),(-36,-28)),
        R("Track",(1,0),(1,1),(14,0),(6,-16),(0,0.5),comps=[img(LINE)],children=[
            R("Thumb",(0,0),(1,1),(0,0),(0,0),comps=[img(ACCENT)])])])
    view={"type":"ScrollView","content":path+"/Card/Page/Text","thumb":path+"/Card/Page/Track/Thumb","charsPerLine":CHARS,
          "visibleLines":VISIBLE,"lineHeight":LINE_HEIGHT,"wheelLines":3}
    page["components"].append(view)
    card=R("Card",(0.5,0.5),None,(0,0),(860,600),comps=[img(PANEL)],children=[
        R("Stripe",(0,1),(1,1),(0,0),(0,6),(0.5,1),comps=[img(ACCENT)]),
        label("Title","Privacy policy",32,TEXT,"MiddleLeft",(0,1),(1,1),(0,-50),(-80,48)),
        page,
        label("Hint","Scroll with the wheel, by dragging the text, or with the arrow keys or the stick.",15,MUTED,
              "MiddleLeft",(0,0),(1,0),(0,122),(-80,24)),
        button("OpenButton","OPEN IN BROWSER",(0,0),(200,56),(320,60),open_calls,"secondary",20),
        button("CloseButton","CLOSE",(1,0),(-160,56),(240,60),[call(path,"SetActive",0)],"primary",22,cancel=True)])
    # The dim covers the whole screen; the card sits in the middle, clear of the banner.
    return R(name,(0,0),(1,1),(0,0),(0,0),area="Screen",comps=[img([0.02,0.03,0.05,0.97]),
        {"type":"PolicyReader","View":path+"/Card/Page","CloseOnBack":close_on_back}],active=False,children=[card])
