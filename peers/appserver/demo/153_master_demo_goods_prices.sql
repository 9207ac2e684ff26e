-- The demo's first goods as the drug, consumable and material dialogs keep them, so each
-- opens priced from its list and saves unchanged: the drugs 1001-1006 and the herbs
-- 1101-1102 (045) get a type, a form, a packing unit and their base and packing prices,
-- the consumable 1201 and the material 1202 (064) a class and their two price rows.
--
-- The drugs keep their base unit as the text the order windows read ('粒', '片', '袋',
-- 'g'); a drug packed by 1 has that text as packing unit too, as the dialog wants the two
-- equal then. The base price is the price the order windows charge per pack divided by the
-- ratio, the packing price the ratio times that, as the drug dialog prices the packing row.

insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, pinyin, wb, orderno)
  values (8, '4', '饮片', '', '', 'YP', 'QT', 4);

update T_Bas_Commodities_Dict set typecode = '1' where id between 1001 and 1006 and typecode = '';
update T_Bas_Commodities_Dict set typecode = '3' where id in (1101, 1102) and typecode = '';
update T_Bas_Commodities_Dict set formcode = '2' where id in (1001, 1002) and formcode = '';
update T_Bas_Commodities_Dict set formcode = '1' where id in (1003, 1004, 1006) and formcode = '';
update T_Bas_Commodities_Dict set formcode = '3' where id = 1005 and formcode = '';
update T_Bas_Commodities_Dict set formcode = '4' where id in (1101, 1102) and formcode = '';
-- Packed in 盒 (17); the unit 瓶 (18) stays unused, as the unit window's demo wants it.
update T_Bas_Commodities_Dict set packingunitcode = '17'
  where id in (1002, 1003, 1004, 1006) and packingunitcode = '';
update T_Bas_Commodities_Dict set packingunitcode = baseunitcode
  where id in (1005, 1101, 1102) and packingunitcode = '';

insert into T_Bas_Drug_Price(drugid, unit, uprice, cprice, mprice, packingratio, state,
    producearea, flag)
select d.id, d.baseunitcode, round(cast(d.uprice as real) / d.packingratio, 4), 0, 0, 1, 1, '',
  0
from T_Bas_Commodities_Dict d
where d.id in (1001, 1002, 1003, 1004, 1005, 1006, 1101, 1102)
  and not exists (select 1 from T_Bas_Drug_Price p where p.drugid = d.id and p.flag = 0);
insert into T_Bas_Drug_Price(drugid, unit, uprice, cprice, mprice, packingratio, state,
    producearea, flag)
select d.id, d.packingunitcode, round(b.uprice * d.packingratio, 4), 0, 0, d.packingratio, 0,
  '', 1
from T_Bas_Commodities_Dict d join T_Bas_Drug_Price b on b.drugid = d.id and b.flag = 0
where d.id in (1001, 1002, 1003, 1004, 1005, 1006, 1101, 1102)
  and not exists (select 1 from T_Bas_Drug_Price p where p.drugid = d.id and p.flag = 1);

-- The consumable and the material in a class of their kind, so their lists show them, with
-- the values their dialogs write ("1" for the drug columns, the material's base unit as its
-- packing unit), and their price rows as the dialogs write them: the base unit (state 0) and
-- the packing unit (state 1, the default).
update T_Bas_Commodities_Dict set commoditiesclassid = 21 where id = 1201 and commoditiesclassid = 0;
update T_Bas_Commodities_Dict set commoditiesclassid = 31 where id = 1202 and commoditiesclassid = 0;
update T_Bas_Commodities_Dict set typecode = '1', formcode = '1', drugclassid = '1',
    dosageunitcode = '1'
  where id in (1201, 1202) and typecode = '';
update T_Bas_Commodities_Dict set packingunitcode = baseunitcode
  where id = 1202 and packingunitcode = '';
insert into T_Bas_Drug_Price(drugid, unit, uprice, cprice, mprice, packingratio, state,
    producearea, flag)
select v.column1, v.column2, v.column3, 0, 0, v.column4, v.column5, '', v.column6
from (values (1201, '13', 0.8, 1, 0, 0), (1201, '17', 0.8, 1, 1, 1),
             (1202, '14', 3.5, 1, 0, 0), (1202, '14', 3.5, 1, 1, 1)) v
where not exists (select 1 from T_Bas_Drug_Price p where p.drugid = v.column1
                  and p.flag = v.column6);
