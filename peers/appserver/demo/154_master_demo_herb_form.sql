-- The herbs 1101 and 1102 under the 剂型 (class 8) whose name is 饮片. 153 filed them under
-- code 4, but on a database made before it a clerk may hold code 4 already for a form of
-- their own (颗粒剂, say): 153's row then stayed out and the herbs read the clerk's form.
-- That code keeps its name and its goods; 饮片 takes the next free code when no code of the
-- class bears the name, and the herbs move to it while no dialog has saved them since (a
-- save writes its own insertid).

insert into T_Bas_code_detail(classid, code, name, value, memo, pinyin, wb, orderno)
select 8, cast(n.free as text), '饮片', '', '', 'YP', 'QT', n.free
from (select ifnull(max(cast(code as integer)), 0) + 1 free from T_Bas_code_detail
      where classid = 8 and code <> '' and code not glob '*[^0-9]*') n
where not exists (select 1 from T_Bas_code_detail where classid = 8 and name = '饮片');

update T_Bas_Commodities_Dict
set formcode = (select code from T_Bas_code_detail where classid = 8 and name = '饮片'
                order by state, length(code), code limit 1)
where id in (1101, 1102) and formcode = '4' and ifnull(insertid, '') = ''
  and not exists (select 1 from T_Bas_code_detail where classid = 8 and code = '4'
                  and name = '饮片');
